/*
 * Reads the contents listing of a copy and its CREATE TABLE text, and compares both with the
 * program's own catalogue, Esquema. leToc turns the listing into entries; codigoEstranho and
 * tabelasEstranhas look through them for what the program does not know and answer with a refusal
 * for the user, empty when there is none, while tabelasComDados names the known tables that bring
 * data. alargamentos works apart, on the definitions, and collects the text columns that are wider
 * in the copy than in the catalogue.
 */
#include "completa/leitura_script.h"

#include "app/codigo_anterior.h"
#include "util/esquema.h"

#include <QRegularExpression>

namespace CopiaSoDados {

namespace {

// A CHECK of the catalogue's, which pg_dump writes apart from its table while it is not
// validated: the restore's structure has its own.
bool restricaoDoCatalogo(const EntradaToc &e)
{
    if (e.tipo != u"CHECK CONSTRAINT" || e.esquema != u"public")
        return false;
    // The entry's name is the table, a blank and the constraint: "tabx ck_y" splits at 4 into
    // "tabx" and "ck_y". A name with no blank gives no table and is not accepted.
    const qsizetype espaco = e.nome.indexOf(u' ');
    const TabelaEsquema *t = espaco > 0 ? Esquema::tabela(e.nome.left(espaco)) : nullptr;
    // Whatever spelling the lookup accepts, the name in the copy must be exactly the table's name
    // on the server.
    if (!t || t->nomePg() != e.nome.left(espaco))
        return false;
    const QString nome = e.nome.mid(espaco + 1);
    return std::any_of(t->restricoes.cbegin(), t->restricoes.cend(),
                       [&](const RestricaoEsquema &r) { return r.nome == nome; });
}

// What an earlier release of the program made and this one no longer makes: a copy made under
// that release lists it. Accepted, as nothing of the copy's code is ever run: the restored
// structure is this program's own, and the pass drops that code wherever it is left.
bool codigoDeVersaoAnterior(const EntradaToc &e)
{
    if (e.esquema != u"public")
        return false;
    if (e.tipo == u"FUNCTION") {
        const auto funcoes = CodigoAnterior::funcoes();
        // The whole signature is compared, so a function of the same name with other arguments is
        // not accepted.
        return std::any_of(funcoes.begin(), funcoes.end(),
                           [&](const CodigoAnterior::Funcao &f) { return CodigoAnterior::assinatura(f) == e.nome; });
    }
    if (e.tipo == u"TRIGGER") {
        const auto gatilhos = CodigoAnterior::gatilhos();
        return std::any_of(gatilhos.begin(), gatilhos.end(), [&](const CodigoAnterior::Gatilho &g) {
            return e.nome == QString::fromLatin1(g.tabela) + u' ' + QString::fromLatin1(g.nome);
        });
    }
    // Only functions and triggers can be accepted as an earlier release's; the other kinds must be
    // known by other means.
    return false;
}

// The kinds of entry whose text is run or called by the server, as the user reads them.
const QHash<QString, QString> &tiposComCodigo()
{
    // The keys do two jobs: they decide which entries codigoEstranho examines, and they tell leToc
    // which kinds to recognise, those of several words above all. A kind taken out of here is no
    // longer examined. The values, article included, go into the message as they are.
    static const QHash<QString, QString> t{
        {QStringLiteral("FUNCTION"), QStringLiteral("a função")},
        {QStringLiteral("PROCEDURE"), QStringLiteral("o procedimento")},
        {QStringLiteral("AGGREGATE"), QStringLiteral("o agregado")},
        {QStringLiteral("TRIGGER"), QStringLiteral("o gatilho")},
        {QStringLiteral("EVENT TRIGGER"), QStringLiteral("o gatilho de eventos")},
        {QStringLiteral("CONSTRAINT"), QStringLiteral("a restrição")},
        {QStringLiteral("CHECK CONSTRAINT"), QStringLiteral("a restrição")},
        {QStringLiteral("FK CONSTRAINT"), QStringLiteral("a restrição")},
        {QStringLiteral("DEFAULT"), QStringLiteral("o valor por omissão")},
        {QStringLiteral("VIEW"), QStringLiteral("a vista")},
        {QStringLiteral("MATERIALIZED VIEW"), QStringLiteral("a vista materializada")},
        {QStringLiteral("RULE"), QStringLiteral("a regra")},
        {QStringLiteral("EXTENSION"), QStringLiteral("a extensão")},
        {QStringLiteral("OPERATOR"), QStringLiteral("o operador")},
        {QStringLiteral("OPERATOR CLASS"), QStringLiteral("a classe de operadores")},
        {QStringLiteral("OPERATOR FAMILY"), QStringLiteral("a família de operadores")},
        {QStringLiteral("CAST"), QStringLiteral("a conversão")},
        {QStringLiteral("POLICY"), QStringLiteral("a política")},
        {QStringLiteral("PROCEDURAL LANGUAGE"), QStringLiteral("a linguagem")},
        {QStringLiteral("TRANSFORM"), QStringLiteral("a transformação")},
        {QStringLiteral("TYPE"), QStringLiteral("o tipo")},
        {QStringLiteral("DOMAIN"), QStringLiteral("o domínio")},
        {QStringLiteral("FOREIGN DATA WRAPPER"), QStringLiteral("o acesso a dados externos")},
        {QStringLiteral("SERVER"), QStringLiteral("o servidor externo")},
        {QStringLiteral("USER MAPPING"), QStringLiteral("o acesso a um servidor externo")},
        {QStringLiteral("FOREIGN TABLE"), QStringLiteral("a tabela externa")},
        {QStringLiteral("PUBLICATION"), QStringLiteral("a publicação")},
        {QStringLiteral("SUBSCRIPTION"), QStringLiteral("a subscrição")},
    };
    return t;
}

// The separator cannot occur inside a field, since leToc splits the listing at line ends, so two
// different entries never give one key. The owner is left out: the same object under another owner
// still matches.
QString chave(const EntradaToc &e) { return e.tipo + u'\n' + e.esquema + u'\n' + e.nome; }

// "a função public.evil()", "o gatilho evil_trg da tabela public.tabagencias".
QString descreve(const EntradaToc &e)
{
    const QString tipo = tiposComCodigo().value(e.tipo);
    // The listing writes "-" where an object belongs to no schema.
    const QString esquema = e.esquema == u"-" ? QString() : e.esquema + u'.';
    static const QSet<QString> daTabela{QStringLiteral("TRIGGER"), QStringLiteral("CONSTRAINT"),
                                        QStringLiteral("CHECK CONSTRAINT"), QStringLiteral("FK CONSTRAINT"),
                                        QStringLiteral("RULE"), QStringLiteral("POLICY")};
    const qsizetype espaco = e.nome.indexOf(u' ');
    // The name is the table and then the column: "tabx colx" in public gives "o valor por omissão
    // da coluna colx da tabela public.tabx".
    if (espaco > 0 && e.tipo == u"DEFAULT")
        return QStringLiteral("%1 da coluna %2 da tabela %3%4").arg(tipo, e.nome.mid(espaco + 1), esquema, e.nome.left(espaco));
    if (espaco > 0 && daTabela.contains(e.tipo))
        return QStringLiteral("%1 %2 da tabela %3%4").arg(tipo, e.nome.mid(espaco + 1), esquema, e.nome.left(espaco));
    // Also taken by names whose blank separates no table, such as f(integer, text): a function is
    // not among the kinds of daTabela, so its name stays whole.
    return QStringLiteral("%1 %2%3").arg(tipo, esquema, e.nome);
}

// Several names in one sentence: the first ten, then how many more.
QString lista(const QStringList &nomes)
{
    constexpr qsizetype Mostrados = 10;
    QString texto = nomes.mid(0, Mostrados).join(QStringLiteral(", "));
    // With 12 names, ten are written, followed by " e mais 2".
    if (nomes.size() > Mostrados)
        texto += QStringLiteral(" e mais %1").arg(nomes.size() - Mostrados);
    return texto;
}

const TabelaEsquema *tabelaDaCopia(const EntradaToc &e)
{
    // The schema counts too: a table of a known name outside public is not the program's.
    return e.esquema == u"public" ? Esquema::tabela(e.nome) : nullptr;
}

} // namespace

QString identificador(QStringView texto)
{
    // Outer quotes go and doubled inner ones become single: "a""b" gives a"b. The size test keeps
    // a lone quote from being both the opening and the closing one. Unquoted text is returned
    // unchanged, its case included.
    if (texto.size() >= 2 && texto.startsWith(u'"') && texto.endsWith(u'"'))
        return texto.mid(1, texto.size() - 2).toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return texto.toString();
}

QList<EntradaToc> leToc(const QByteArray &lista)
{
    // "<id>; <tableoid> <oid> <kind> <schema> <name> <owner>": the kind may have blanks, the
    // owner never, the name anything.
    QStringList tipos = tiposComCodigo().keys();
    tipos << QStringLiteral("TABLE DATA") << QStringLiteral("SEQUENCE SET") << QStringLiteral("SEQUENCE OWNED BY");
    // Longest first, because one kind may begin another: with OPERATOR tried before OPERATOR
    // CLASS, the word CLASS would be read as the schema.
    std::sort(tipos.begin(), tipos.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    static const QRegularExpression inicio(QStringLiteral("^\\d+; \\d+ \\d+ "));
    QList<EntradaToc> r;
    for (const QByteArray &bruta : lista.split('\n')) {
        const QString linha = QString::fromUtf8(bruta).trimmed();
        const QRegularExpressionMatch m = inicio.match(linha);
        // The listing's comments, which begin with ";", and its blank lines end here.
        if (!m.hasMatch())
            continue;
        QString resto = linha.mid(m.capturedLength());
        EntradaToc e;
        for (const QString &t : std::as_const(tipos))
            if (resto.startsWith(t + u' ')) {
                e.tipo = t;
                break;
            }
        // A kind not in the list is taken as a single word, as in "TABLE public tabx dono".
        if (e.tipo.isEmpty())
            e.tipo = resto.section(u' ', 0, 0);
        resto = resto.mid(e.tipo.size() + 1);
        // The first blank ends the schema and the last begins the owner; all between is the name.
        // In "public f(integer, text) dono" they are at 6 and 23, so the name is the 16 characters
        // "f(integer, text)". With one blank only, the rest is the name and the owner stays empty.
        const qsizetype primeiro = resto.indexOf(u' ');
        const qsizetype ultimo = resto.lastIndexOf(u' ');
        if (primeiro < 0)
            continue;
        e.esquema = resto.left(primeiro);
        e.nome = ultimo > primeiro ? resto.mid(primeiro + 1, ultimo - primeiro - 1) : resto.mid(primeiro + 1);
        e.dono = ultimo > primeiro ? resto.mid(ultimo + 1) : QString();
        r << e;
    }
    return r;
}

QString codigoEstranho(const QList<EntradaToc> &copia, const QList<EntradaToc> &proprio)
{
    QSet<QString> conhecidas;
    for (const EntradaToc &e : proprio)
        conhecidas.insert(chave(e));
    QStringList estranhas;
    // A text domain of another length is the one a table restore makes when it widens a column.
    static const QRegularExpression dominioCi(QStringLiteral("^ci[1-9][0-9]{0,7}$"));
    // An entry is refused only when its kind is in tiposComCodigo and nothing accounts for it: the
    // program's own listing, a CHECK of the catalogue, an earlier release's code, or a public
    // domain such as ci50. ci050 does not match, as the first digit may not be zero.
    for (const EntradaToc &e : copia)
        if (tiposComCodigo().contains(e.tipo) && !conhecidas.contains(chave(e)) && !restricaoDoCatalogo(e)
            && !codigoDeVersaoAnterior(e)
            && !(e.tipo == u"DOMAIN" && e.esquema == u"public" && dominioCi.match(e.nome).hasMatch()))
            estranhas << descreve(e);
    if (estranhas.isEmpty())
        return QString();
    return QStringLiteral("A cópia de segurança não pode ser reposta: traz código que este programa não cria (%1).")
        .arg(lista(estranhas));
}

QString tabelasEstranhas(const QList<EntradaToc> &copia)
{
    QStringList estranhas;
    // The logins' schema is passed over here and is not reported as strange.
    for (const EntradaToc &e : copia)
        if (e.tipo == u"TABLE DATA" && e.esquema != QLatin1String(Esquema::EsquemaLogins) && !tabelaDaCopia(e))
            estranhas << (e.esquema == u"-" ? e.nome : e.esquema + u'.' + e.nome);
    if (estranhas.isEmpty())
        return QString();
    return QStringLiteral("A cópia de segurança não pode ser reposta: traz dados de tabelas que este programa não "
                          "conhece (%1).")
        .arg(lista(estranhas));
}

QStringList tabelasComDados(const QList<EntradaToc> &copia)
{
    QStringList r;
    for (const EntradaToc &e : copia)
        if (e.tipo == u"TABLE DATA")
            if (const TabelaEsquema *t = tabelaDaCopia(e); t && !r.contains(t->nome))
                r << t->nome;
    return r;
}

QHash<QString, TransferenciaDados::MudancaEstrutura> alargamentos(const QByteArray &definicoes)
{
    // The widest a varchar may be.
    constexpr qint64 MaximoVarchar = 10485760;
    static const QRegularExpression tabela(
        QStringLiteral("^CREATE TABLE public\\.(\"(?:[^\"]|\"\")+\"|[A-Za-z_][A-Za-z0-9_$]*) \\($"));
    static const QRegularExpression coluna(QStringLiteral(
        "^    (\"(?:[^\"]|\"\")+\"|[A-Za-z_][A-Za-z0-9_$]*) (?:character varying\\((\\d{1,9})\\)|(?:public\\.)?ci(\\d{1,9})\\b)"));
    QHash<QString, TransferenciaDados::MudancaEstrutura> r;
    // The table whose definition is being read, null between definitions. A table the catalogue
    // does not have leaves it null, so its column lines are passed over.
    const TabelaEsquema *t = nullptr;
    for (const QByteArray &bruta : definicoes.split('\n')) {
        const QString linha = QString::fromUtf8(bruta);
        if (!t) {
            if (const QRegularExpressionMatch m = tabela.match(linha); m.hasMatch())
                t = Esquema::tabela(identificador(m.captured(1)));
            continue;
        }
        // Column lines are indented by four blanks, so a parenthesis at the very start of a line
        // can only close the definition.
        if (linha.startsWith(u')')) {
            t = nullptr;
            continue;
        }
        const QRegularExpressionMatch m = coluna.match(linha);
        const ColunaEsquema *c = m.hasMatch() ? t->coluna(identificador(m.captured(1))) : nullptr;
        if (!c || (c->tipo != TipoColuna::Varchar && c->tipo != TipoColuna::CiVarchar))
            continue;
        // One of the two groups holds the length: character varying(50) fills the second, ci50 the
        // third. At most nine digits are matched, so the value also fits the int below.
        const qint64 n = (m.captured(2).isEmpty() ? m.captured(3) : m.captured(2)).toLongLong();
        // Only a wider column counts: with 20 in the catalogue, a copy's 50 is noted and its 20 or
        // 10 is not. r[...] is reached only then, so a table with nothing to widen has no entry in
        // the result.
        if (n > c->tamanho && n <= MaximoVarchar)
            r[t->nome].alargar.append({c->nome, int(n), c->tipo == TipoColuna::CiVarchar});
    }
    return r;
}

} // namespace CopiaSoDados
