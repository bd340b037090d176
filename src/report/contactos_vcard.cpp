#include "report/contactos_vcard.h"

#include "util/cp1252.h"

#include <QHash>
#include <QStringDecoder>

namespace {

struct Propriedade {
    QString nome;            // upper case, group prefix dropped
    QList<QString> tipos;    // TYPE values (and bare 2.1 parameters), upper case
    QString valor;           // decoded and unescaped
};

struct Cartao {
    QList<Propriedade> props;
    QString valor(const QString &nome) const
    {
        for (const Propriedade &p : props)
            if (p.nome == nome)
                return p.valor;
        return {};
    }
    bool tem(const QString &nome) const
    {
        for (const Propriedade &p : props)
            if (p.nome == nome)
                return true;
        return false;
    }
};

QByteArray descodificaQp(const QByteArray &t)
{
    QByteArray r;
    r.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == '=' && i + 2 < t.size()) {
            bool ok = false;
            const char c = char(t.mid(i + 1, 2).toInt(&ok, 16));
            if (ok) {
                r += c;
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
    QStringDecoder d(c.toLatin1().constData());
    return d.isValid() ? QString(d.decode(b)) : QString::fromUtf8(b);
}

QString tiraEscapes(const QString &v)
{
    QString r;
    r.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == u'\\' && i + 1 < v.size()) {
            const QChar n = v[++i];
            r += (n == u'n' || n == u'N') ? QChar(u'\n') : n;
        } else {
            r += v[i];
        }
    }
    return r;
}

// The logical lines: folded lines joined, quoted-printable soft breaks joined.
QList<QByteArray> linhasLogicas(const QByteArray &dados)
{
    QList<QByteArray> fisicas = dados.split('\n');
    QList<QByteArray> r;
    for (QByteArray l : fisicas) {
        if (l.endsWith('\r'))
            l.chop(1);
        if ((l.startsWith(' ') || l.startsWith('\t')) && !r.isEmpty()) {
            r.last() += l.mid(1);
            continue;
        }
        if (!r.isEmpty() && r.last().endsWith('=') && r.last().toUpper().contains("QUOTED-PRINTABLE")) {
            r.last().chop(1);
            r.last() += l;
            continue;
        }
        r << l;
    }
    return r;
}

Propriedade lePropriedade(const QByteArray &linha)
{
    // Name and parameters up to the first ':' outside quotes.
    qsizetype dois = -1;
    bool aspas = false;
    for (qsizetype i = 0; i < linha.size(); ++i) {
        if (linha[i] == '"')
            aspas = !aspas;
        else if (linha[i] == ':' && !aspas) {
            dois = i;
            break;
        }
    }
    Propriedade p;
    if (dois < 0)
        return p;
    const QList<QByteArray> partes = linha.left(dois).split(';');
    QByteArray nome = partes.value(0).trimmed();
    if (const qsizetype ponto = nome.lastIndexOf('.'); ponto >= 0)
        nome = nome.mid(ponto + 1);
    p.nome = QString::fromLatin1(nome).toUpper();
    QString charset;
    bool qp = false;
    for (qsizetype i = 1; i < partes.size(); ++i) {
        const QByteArray par = partes[i].trimmed();
        const qsizetype igual = par.indexOf('=');
        const QString chave = QString::fromLatin1(igual < 0 ? par : par.left(igual)).toUpper();
        const QString valor = QString::fromUtf8(igual < 0 ? QByteArray() : par.mid(igual + 1)).remove(u'"');
        if (igual < 0) {
            if (chave == u"QUOTED-PRINTABLE")
                qp = true;
            else
                p.tipos << chave;
        } else if (chave == u"TYPE") {
            for (const QString &t : valor.split(u','))
                p.tipos << t.trimmed().toUpper();
        } else if (chave == u"ENCODING") {
            qp = valor.compare(u"QUOTED-PRINTABLE", Qt::CaseInsensitive) == 0;
        } else if (chave == u"CHARSET") {
            charset = valor;
        }
    }
    QByteArray bruto = linha.mid(dois + 1);
    if (qp)
        bruto = descodificaQp(bruto);
    p.valor = tiraEscapes(descodificaTexto(bruto, charset));
    return p;
}

QString nomeDe(const Cartao &c)
{
    const QString fn = c.valor(QStringLiteral("FN")).trimmed();
    if (!fn.isEmpty())
        return fn;
    const QStringList n = c.valor(QStringLiteral("N")).split(u';');
    return (n.value(1).trimmed() + u' ' + n.value(0).trimmed()).trimmed();
}

// The first of the card's first three addresses that is not of the X.400 kind.
QString enderecoDe(const Cartao &c)
{
    int vistos = 0;
    for (const Propriedade &p : c.props) {
        if (p.nome != u"EMAIL")
            continue;
        if (++vistos > 3)
            break;
        if (!p.tipos.contains(QStringLiteral("X400")) && !p.valor.trimmed().isEmpty())
            return p.valor.trimmed();
    }
    return {};
}

bool eGrupo(const Cartao &c)
{
    for (const Propriedade &p : c.props)
        if ((p.nome == u"KIND" || p.nome == u"X-ADDRESSBOOKSERVER-KIND")
            && p.valor.trimmed().compare(u"group", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString semPrefixo(QString t, QStringView prefixo)
{
    t = t.trimmed();
    if (t.startsWith(prefixo, Qt::CaseInsensitive))
        t = t.mid(prefixo.size());
    return t;
}

} // namespace

std::optional<QList<ContactoVcard>> leContactosVcard(const QByteArray &dados, QString &erro)
{
    QList<Cartao> cartoes;
    bool dentro = false;
    for (const QByteArray &linha : linhasLogicas(dados)) {
        if (linha.trimmed().isEmpty())
            continue;
        const Propriedade p = lePropriedade(linha);
        if (p.nome == u"BEGIN" && p.valor.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            cartoes.append(Cartao{});
            dentro = true;
        } else if (p.nome == u"END" && p.valor.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            dentro = false;
        } else if (dentro) {
            cartoes.last().props << p;
        }
    }
    if (cartoes.isEmpty()) {
        erro = QStringLiteral("O ficheiro não contém contactos no formato vCard.");
        return std::nullopt;
    }
    QHash<QString, QString> porUid;
    for (const Cartao &c : cartoes)
        if (c.tem(QStringLiteral("UID")))
            porUid.insert(semPrefixo(c.valor(QStringLiteral("UID")), u"urn:uuid:").toLower(), enderecoDe(c));

    QList<ContactoVcard> r;
    for (const Cartao &c : cartoes) {
        ContactoVcard contacto{nomeDe(c), {}};
        if (eGrupo(c)) {
            QStringList membros;
            for (const Propriedade &p : c.props) {
                if (p.nome != u"MEMBER" && p.nome != u"X-ADDRESSBOOKSERVER-MEMBER")
                    continue;
                const QString v = p.valor.trimmed();
                QString endereco;
                if (v.startsWith(u"mailto:", Qt::CaseInsensitive))
                    endereco = v.mid(7).trimmed();
                else if (v.startsWith(u"urn:uuid:", Qt::CaseInsensitive))
                    endereco = porUid.value(semPrefixo(v, u"urn:uuid:").toLower());
                if (!endereco.isEmpty())
                    membros << endereco;
            }
            contacto.email = membros.join(QStringLiteral(", "));
        } else {
            contacto.email = enderecoDe(c);
        }
        r << contacto;
    }
    return r;
}
