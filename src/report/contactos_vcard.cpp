/*
 * Turns a vCard address book into a list of names with their addresses. linhasLogicas joins the
 * physical lines and hands each complete one to Leitura, which collects the cards; contactos then
 * makes the results in a second pass, because a list may name members whose cards come later.
 * Exceeding a limit at any stage yields a Recusa, which stops the work and becomes the error
 * message, so the caller gets the whole list or none. leLivroVcard adds the checks on the file
 * itself.
 */
#include "report/contactos_vcard.h"

#include "util/cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <iterator>
#include <new>

namespace {

// Why the book is not read; the text after "não pode ser lido: ".
struct Recusa {
    QString motivo;
};

QString mensagem(const QString &nome, const QString &motivo)
{
    // Both texts are filled in with a single call, so a "%2" within the file name is not taken for
    // a placeholder.
    return nome.isEmpty() ? QStringLiteral("O livro de endereços não pode ser lido: %1.").arg(motivo)
                          : QStringLiteral("O livro de endereços %1 não pode ser lido: %2.").arg(nome, motivo);
}

// A property line's name and the parameters this reader uses.
struct Cabecalho {
    QString nome;            // upper case, group prefix dropped; empty for a property not used
    bool x400 = false;       // TYPE=X400, or a bare 2.1 X400
    bool qp = false;         // quoted-printable
    QString charset;
    qsizetype valor = -1;    // where the value starts; -1 when the line has no ':'
};

Cabecalho leCabecalho(QByteArrayView linha)
{
    // Name and parameters up to the first ':' outside quotes.
    Cabecalho c;
    bool aspas = false;
    for (qsizetype i = 0; i < linha.size(); ++i) {
        if (linha[i] == '"') {
            aspas = !aspas;
        } else if (linha[i] == ':' && !aspas) {
            c.valor = i + 1;
            break;
        }
    }
    // `nome` is still empty here, so Leitura::linha skips a line without a colon.
    if (c.valor < 0)
        return c;
    const QByteArrayView cabeca = linha.first(c.valor - 1);
    const qsizetype pontoVirgula = cabeca.indexOf(';');
    QByteArrayView nome = (pontoVirgula < 0 ? cabeca : cabeca.first(pontoVirgula)).trimmed();
    // Drops the group: "item1.EMAIL" becomes "EMAIL".
    if (const qsizetype ponto = nome.lastIndexOf('.'); ponto >= 0)
        nome = nome.sliced(ponto + 1);
    // The properties the picker has no use for (photos, notes, telephones) cost no more than this.
    static constexpr QByteArrayView Usados[] = {"BEGIN", "END", "FN", "N", "UID", "EMAIL", "KIND",
                                                "X-ADDRESSBOOKSERVER-KIND", "MEMBER", "X-ADDRESSBOOKSERVER-MEMBER"};
    // Compared on the raw bytes, ignoring case, before any string is built. Leaving `nome` empty
    // makes the caller drop the line.
    if (std::none_of(std::begin(Usados), std::end(Usados), [&](QByteArrayView u) {
            return qstrnicmp(nome.data(), nome.size(), u.data(), u.size()) == 0;
        }))
        return c;
    c.nome = QString::fromLatin1(nome).toUpper();
    const QList<QByteArray> partes = cabeca.toByteArray().split(';');
    for (qsizetype i = 1; i < partes.size(); ++i) {
        const QByteArray par = partes[i].trimmed();
        const qsizetype igual = par.indexOf('=');
        const QString chave = QString::fromLatin1(igual < 0 ? par : par.left(igual)).toUpper();
        const QString valor = QString::fromUtf8(igual < 0 ? QByteArray() : par.mid(igual + 1)).remove(u'"');
        // The 2.1 form gives a bare word, as in EMAIL;X400:..., where later versions write
        // TYPE=X400.
        if (igual < 0) {
            if (chave == u"QUOTED-PRINTABLE")
                c.qp = true;
            else if (chave == u"X400")
                c.x400 = true;
        } else if (chave == u"TYPE") {
            // TYPE can hold several values and appear more than once, so the flag stays set once
            // X400 was seen: TYPE=INTERNET,x400 sets it.
            for (const QString &t : valor.split(u','))
                c.x400 = c.x400 || t.trimmed().compare(u"X400", Qt::CaseInsensitive) == 0;
        } else if (chave == u"ENCODING") {
            c.qp = valor.compare(u"QUOTED-PRINTABLE", Qt::CaseInsensitive) == 0;
        } else if (chave == u"CHARSET") {
            c.charset = valor;
        }
    }
    return c;
}

int digitoHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Gives bytes, not characters: "=C3=A9" becomes the two bytes of a UTF-8 "é", which
// descodificaTexto joins later. An "=" without two hex digits after it is kept as it stands.
QByteArray descodificaQp(QByteArrayView t)
{
    QByteArray r;
    r.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == '=' && i + 2 < t.size()) {
            const int alto = digitoHex(t[i + 1]), baixo = digitoHex(t[i + 2]);
            if (alto >= 0 && baixo >= 0) {
                r += char(alto * 16 + baixo);
                i += 2;
                continue;
            }
        }
        r += t[i];
    }
    return r;
}

QString descodificaTexto(const QByteArray &b, const QString &charset)
{
    const QString c = charset.toUpper();
    if (c.isEmpty() || c == u"UTF-8" || c == u"UTF8")
        return QString::fromUtf8(b);
    if (c == u"WINDOWS-1252" || c == u"CP1252")
        return QString::fromStdU16String(cp1252::descodificar(b.toStdString()));
    // Any other charset goes to Qt's decoder; a name that Qt does not know is read as UTF-8
    // instead of refusing the book.
    QStringDecoder d(c.toLatin1().constData());
    return d.isValid() ? QString(d.decode(b)) : QString::fromUtf8(b);
}

QString tiraEscapes(const QString &v)
{
    QString r;
    r.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        // The character after a backslash is consumed with it, so "\\n" written with two
        // backslashes gives a backslash and an "n", not a line break. A lone backslash at the end
        // is kept.
        if (v[i] == u'\\' && i + 1 < v.size()) {
            const QChar n = v[++i];
            r += (n == u'n' || n == u'N') ? QChar(u'\n') : n;
        } else {
            r += v[i];
        }
    }
    return r;
}

// The value of a property line, decoded and unescaped.
QString valorDe(QByteArrayView linha, const Cabecalho &c)
{
    // Requires a line with a colon, which a non-empty `nome` guarantees. The order matters:
    // quoted-printable restores the bytes, the charset turns them into text, and escapes are then
    // removed from the text.
    const QByteArrayView bruto = linha.sliced(c.valor);
    return tiraEscapes(descodificaTexto(c.qp ? descodificaQp(bruto) : bruto.toByteArray(), c.charset));
}

bool contemSemCaixa(QByteArrayView texto, QByteArrayView procurado)
{
    // Folds ASCII letters alone, whatever the locale, and without copying the line.
    const auto maiuscula = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    const auto igual = [&](char a, char b) { return maiuscula(a) == maiuscula(b); };
    return std::search(texto.begin(), texto.end(), procurado.begin(), procurado.end(), igual) != texto.end();
}

// Gives `trata` each logical line: folded lines joined, and quoted-printable soft breaks joined.
// Whether a line is quoted-printable is looked for only in what each piece adds, so that a long
// run of soft breaks costs no more than its length.
template <typename Trata>
std::optional<Recusa> linhasLogicas(const QByteArray &dados, Trata trata)
{
    static constexpr QByteArrayView Qp("QUOTED-PRINTABLE");
    QByteArray atual;
    bool ha = false;
    bool qp = false;
    const auto junta = [&](QByteArrayView parte) {
        // Steps back 15 bytes, one less than the length of the word, so that a "QUOTED-PRINTABLE"
        // split between two pieces is still found.
        const qsizetype desde = std::max<qsizetype>(0, atual.size() - (Qp.size() - 1));
        atual += parte;
        qp = qp || contemSemCaixa(QByteArrayView(atual).sliced(desde), Qp);
        return atual.size() <= LimitesVcard::Linha;
    };
    const Recusa longa{QStringLiteral("uma linha tem mais de %1 MB").arg(LimitesVcard::Linha >> 20)};
    // The "<=" gives one more round after a final line break, or for empty data. It yields an
    // empty line, which Leitura ignores.
    for (qsizetype pos = 0; pos <= dados.size();) {
        qsizetype fim = dados.indexOf('\n', pos);
        if (fim < 0)
            fim = dados.size();
        QByteArrayView l(dados.constData() + pos, fim - pos);
        pos = fim + 1;
        if (l.endsWith('\r'))
            l.chop(1);
        // A folded line starts with one blank that belongs to the folding; further blanks are part
        // of the value. The first line of the data has nothing to continue, hence `ha`.
        if (ha && (l.startsWith(' ') || l.startsWith('\t'))) {
            if (!junta(l.sliced(1)))
                return longa;
            continue;
        }
        // A soft break: the "=" goes and the next line is added whole. It applies just to
        // quoted-printable lines, since elsewhere a final "=" may be data.
        if (ha && qp && atual.endsWith('=')) {
            atual.chop(1);
            if (!junta(l))
                return longa;
            continue;
        }
        // A line is known to be complete when the next one turns out not to continue it, so it is
        // handed over one round late. The last one is handed over after the loop.
        if (ha)
            if (auto r = trata(QByteArrayView(atual)))
                return r;
        atual.resize(0); // keeps its room for the next line
        qp = false;
        ha = true;
        if (!junta(l))
            return longa;
    }
    return ha ? trata(QByteArrayView(atual)) : std::nullopt;
}

// What the picker takes from a card: the first FN, N and UID, the first usable of its first
// three addresses, whether it is a list, and its members as written.
struct Cartao {
    // Optional, to tell a property that is absent from one that is present but empty: the first
    // one counts even when empty.
    std::optional<QString> fn, n, uid;
    QString email;
    int emails = 0;
    bool grupo = false;
    QStringList membros;
};

QString nomeDe(const Cartao &c)
{
    const QString fn = c.fn.value_or(QString()).trimmed();
    if (!fn.isEmpty())
        return fn;
    const QStringList n = c.n.value_or(QString()).split(u';');
    // N holds the family name first: "Silva;Ana;;;" gives "Ana Silva". value() returns an empty
    // text for a missing part, and the outer trim removes the blank that then remains.
    return (n.value(1).trimmed() + u' ' + n.value(0).trimmed()).trimmed();
}

QString semPrefixo(QString t, QStringView prefixo)
{
    t = t.trimmed();
    if (t.startsWith(prefixo, Qt::CaseInsensitive))
        t = t.mid(prefixo.size());
    return t;
}

// Keeps the cards and the reading position between lines, so the logical lines must arrive in the
// order of the file. A Recusa returned by linha ends the reading.
class Leitura {
public:
    std::optional<Recusa> linha(QByteArrayView linha)
    {
        if (linha.trimmed().isEmpty())
            return std::nullopt;
        const Cabecalho c = leCabecalho(linha);
        if (c.nome.isEmpty())
            return std::nullopt;
        const auto e = [&](QStringView nome) { return c.nome == nome; };
        if (e(u"BEGIN") || e(u"END")) {
            // BEGIN and END of anything other than a VCARD leave the state untouched.
            if (valorDe(linha, c).trimmed().compare(u"VCARD", Qt::CaseInsensitive) != 0)
                return std::nullopt;
            if (e(u"END")) {
                m_dentro = false;
                return std::nullopt;
            }
            // Tested before adding, so a book with exactly the limit is accepted.
            if (m_cartoes.size() == LimitesVcard::Contactos)
                return Recusa{QStringLiteral("tem mais de %1 contactos").arg(LimitesVcard::Contactos)};
            m_cartoes.append(Cartao{});
            m_dentro = true;
            return std::nullopt;
        }
        // Properties outside a card are ignored. This also ensures that there is a last card for
        // the next line.
        if (!m_dentro)
            return std::nullopt;
        Cartao &cartao = m_cartoes.last();
        if (e(u"FN") && !cartao.fn) {
            cartao.fn = valorDe(linha, c);
        } else if (e(u"N") && !cartao.n) {
            cartao.n = valorDe(linha, c);
        } else if (e(u"UID") && !cartao.uid) {
            cartao.uid = valorDe(linha, c);
        } else if (e(u"EMAIL") && ++cartao.emails <= 3 && cartao.email.isEmpty() && !c.x400) {
            // The counter in the condition rises for each EMAIL, including X.400 and empty ones,
            // so those use up places: if the first three are X.400, a usable fourth is not taken.
            cartao.email = valorDe(linha, c).trimmed();
        } else if (e(u"KIND") || e(u"X-ADDRESSBOOKSERVER-KIND")) {
            // Either property marks the card as a list, and a later one with another value does
            // not undo it.
            cartao.grupo = cartao.grupo || valorDe(linha, c).trimmed().compare(u"group", Qt::CaseInsensitive) == 0;
        } else if (e(u"MEMBER") || e(u"X-ADDRESSBOOKSERVER-MEMBER")) {
            if (cartao.membros.size() == LimitesVcard::MembrosLista)
                return Recusa{QStringLiteral("uma lista de distribuição tem mais de %1 membros")
                                  .arg(LimitesVcard::MembrosLista)};
            // Counts across all cards, lists or not, because the KIND that makes a card a list may
            // come after its members.
            if (++m_membros > LimitesVcard::MembrosLivro)
                return Recusa{QStringLiteral("as listas de distribuição têm mais de %1 membros ao todo")
                                  .arg(LimitesVcard::MembrosLivro)};
            cartao.membros << valorDe(linha, c).trimmed();
        }
        return std::nullopt;
    }

    const QList<Cartao> &cartoes() const { return m_cartoes; }

private:
    QList<Cartao> m_cartoes;
    bool m_dentro = false;
    int m_membros = 0;
};

// The lists' members become addresses, joined within the limits.
std::optional<Recusa> contactos(const QList<Cartao> &cartoes, QList<ContactoVcard> &r)
{
    // Built from all the cards before any list is resolved. The prefix is dropped and the case
    // lowered on both sides, so "urn:uuid:AB-1" finds the UID "ab-1". When two cards share a UID,
    // the later one replaces the earlier.
    QHash<QString, QString> porUid;
    for (const Cartao &c : cartoes)
        if (c.uid)
            porUid.insert(semPrefixo(*c.uid, u"urn:uuid:").toLower(), c.email);

    qsizetype juntos = 0;
    for (const Cartao &c : cartoes) {
        ContactoVcard contacto{nomeDe(c), {}};
        if (!c.grupo) {
            // An ordinary card is kept even without an address.
            contacto.email = c.email;
            r << contacto;
            continue;
        }
        for (const QString &v : c.membros) {
            QString endereco;
            if (v.startsWith(u"mailto:", Qt::CaseInsensitive))
                endereco = v.mid(7).trimmed();
            else if (v.startsWith(u"urn:uuid:", Qt::CaseInsensitive))
                endereco = porUid.value(semPrefixo(v, u"urn:uuid:").toLower());
            // Skips members written in another form, those whose UID is not in the book and those
            // whose card has no usable address.
            if (endereco.isEmpty())
                continue;
            const qsizetype mais = endereco.size() + (contacto.email.isEmpty() ? 0 : 2);
            if (contacto.email.size() + mais > LimitesVcard::EnderecosLista)
                return Recusa{QStringLiteral("os endereços de uma lista de distribuição passam de %1 caracteres")
                                  .arg(LimitesVcard::EnderecosLista)};
            if ((juntos += mais) > LimitesVcard::EnderecosLivro)
                return Recusa{QStringLiteral("os endereços das listas de distribuição passam de %1 caracteres ao todo")
                                  .arg(LimitesVcard::EnderecosLivro)};
            if (!contacto.email.isEmpty())
                contacto.email += QStringLiteral(", ");
            contacto.email += endereco;
        }
        r << contacto;
    }
    return std::nullopt;
}

} // namespace

std::optional<QList<ContactoVcard>> leContactosVcard(const QByteArray &dados, QString &erro, const QString &nome)
{
    try {
        Leitura leitura;
        std::optional<Recusa> recusa;
        if (dados.size() > LimitesVcard::Livro)
            recusa = Recusa{QStringLiteral("ocupa mais de %1 MB").arg(LimitesVcard::Livro >> 20)};
        else
            recusa = linhasLogicas(dados, [&](QByteArrayView l) { return leitura.linha(l); });
        QList<ContactoVcard> r;
        if (!recusa && !leitura.cartoes().isEmpty())
            recusa = contactos(leitura.cartoes(), r);
        if (recusa) {
            erro = mensagem(nome, recusa->motivo);
            return std::nullopt;
        }
        // Nothing was refused, but no card was found either: the data is not a vCard book, which
        // gets a message of its own.
        if (r.isEmpty()) {
            erro = nome.isEmpty() ? QStringLiteral("O ficheiro não contém contactos no formato vCard.")
                                  : QStringLiteral("O ficheiro %1 não contém contactos no formato vCard.").arg(nome);
            return std::nullopt;
        }
        return r;
    } catch (const std::bad_alloc &) {
        // Running out of memory while reading is reported like any other refusal instead of ending
        // the program.
        erro = mensagem(nome, QStringLiteral("não há memória para o ler"));
        return std::nullopt;
    }
}

std::optional<QList<ContactoVcard>> leLivroVcard(const QString &caminho, QString &erro)
{
    const QFileInfo info(caminho);
    const QString nome = info.fileName();
    // A pipe would block the open until someone writes into it: only plain files are opened.
    if (info.exists() && !info.isFile()) {
        erro = mensagem(nome, QStringLiteral("não é um ficheiro (é uma pasta, um dispositivo ou um canal)"));
        return std::nullopt;
    }
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        // A path that does not exist passes the check above and fails here, so the two cases are
        // told apart in the message.
        erro = mensagem(nome, info.exists() ? QStringLiteral("não foi possível abrir o ficheiro")
                                            : QStringLiteral("o ficheiro não existe"));
        return std::nullopt;
    }
    if (f.size() > LimitesVcard::Livro) {
        erro = mensagem(nome, QStringLiteral("ocupa mais de %1 MB").arg(LimitesVcard::Livro >> 20));
        return std::nullopt;
    }
    // Read no further than one byte past the limit, whatever the file says of its size.
    const QByteArray dados = f.read(LimitesVcard::Livro + 1);
    // A failed read may still return some bytes; without this test they would pass for a shorter
    // book.
    if (f.error() != QFileDevice::NoError) {
        erro = mensagem(nome, QStringLiteral("não foi possível ler o ficheiro"));
        return std::nullopt;
    }
    // If the extra byte was read, the size test in leContactosVcard refuses the book, even when
    // the file grew after its size was checked.
    return leContactosVcard(dados, erro, nome);
}
