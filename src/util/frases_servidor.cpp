/*
 * Chooses the sentence a user reads for a server's refusal and packs it, with the SQLSTATE and the
 * server's text, into an ErrorInfo. The libpq entry points extract state and text and go through
 * ErroServidor, which asks FraseServidor for the wording. There a sentence raised by the program's
 * functions comes first, then the full lock table, then the sentence by exact state, by class or
 * the general one, with quoted names added for some classes. An empty state stands for no answer
 * from the server. PidsDoImpasse works later from the state and text kept in the ErrorInfo, so
 * neither may be replaced by the translated sentence.
 */
#include "util/frases_servidor.h"

#include "util/erros_numeros.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <libpq-fe.h>

namespace {

// The one table: SQLSTATE to the program's sentence.
const QHash<QString, QString> &frasesPorEstado()
{
    // Built on the first call and shared by reference from then on. FraseEstadoSql compares
    // iterators taken from two calls, which is valid only because both calls return this same
    // object. Keys are whole five-character states; a state left out is not an error, it falls to
    // the sentence of its first two characters.
    static const QHash<QString, QString> frases{
        // Conflicts with other sessions.
        {QStringLiteral("40P01"),
         QStringLiteral("A operação ficou num impasse com outra sessão da base de dados (cada uma esperava por um "
                        "registo que a outra tinha bloqueado) e foi anulada pelo servidor. Tente novamente.")},
        {QStringLiteral("40001"),
         QStringLiteral("A operação colidiu com uma alteração feita ao mesmo tempo por outra sessão da base de dados "
                        "e foi anulada pelo servidor. Tente novamente.")},
        {QStringLiteral("55P03"),
         QStringLiteral("O registo ou a tabela está bloqueado por outra sessão da base de dados e a operação não "
                        "esperou mais por ele. Tente novamente dentro de instantes.")},
        {QStringLiteral("55006"),
         QStringLiteral("O objecto da base de dados está a ser usado por outra sessão e a operação não foi feita.")},
        // Time.
        {QStringLiteral("57014"),
         QStringLiteral("O servidor de base de dados não respondeu ao comando a tempo e o comando foi cancelado: "
                        "nada do que ele fazia ficou feito.")},
        // The server's resources.
        {QStringLiteral("53100"),
         QStringLiteral("O disco do servidor de base de dados está cheio e a operação não foi feita. Peça ao "
                        "administrador do servidor que liberte espaço.")},
        {QStringLiteral("53200"),
         QStringLiteral("O servidor de base de dados ficou sem memória e a operação não foi feita. Tente novamente; "
                        "se voltar a acontecer, avise o administrador do servidor.")},
        {QStringLiteral("53300"),
         QStringLiteral("O servidor de base de dados não aceita mais ligações neste momento. Tente novamente dentro "
                        "de instantes.")},
        {QStringLiteral("53400"),
         QStringLiteral("A operação passa um limite da configuração do servidor de base de dados e não foi feita. "
                        "Avise o administrador do servidor.")},
        // The session ended by the server.
        {QStringLiteral("57P01"),
         QStringLiteral("A sessão foi terminada pelo administrador do servidor de base de dados ou pelo "
                        "encerramento do servidor.")},
        {QStringLiteral("57P02"),
         QStringLiteral("O servidor de base de dados foi reiniciado depois de uma falha e a sessão foi terminada.")},
        {QStringLiteral("57P03"),
         QStringLiteral("O servidor de base de dados está a arrancar ou a ser encerrado e não aceita ligações neste "
                        "momento.")},
        {QStringLiteral("57P04"), QStringLiteral("A base de dados foi eliminada no servidor.")},
        {QStringLiteral("57P05"),
         QStringLiteral("A sessão foi terminada pelo servidor de base de dados por estar parada há demasiado "
                        "tempo.")},
        // The connection.
        {QStringLiteral("08001"), QStringLiteral("Não foi possível estabelecer a ligação ao servidor de base de dados.")},
        {QStringLiteral("08004"), QStringLiteral("O servidor de base de dados recusou a ligação.")},
        {QStringLiteral("08P01"),
         QStringLiteral("A comunicação com o servidor de base de dados falhou (mensagem inválida) e a ligação foi "
                        "terminada.")},
        {QStringLiteral("28000"), QStringLiteral("O servidor de base de dados não aceita este login.")},
        {QStringLiteral("28P01"), QStringLiteral("A password está errada ou o login não existe no servidor.")},
        // Rights.
        {QStringLiteral("42501"),
         QStringLiteral("O login não tem permissão no servidor de base de dados para esta operação.")},
        // Integrity of the data.
        {QStringLiteral("23505"),
         QStringLiteral("Já existe um registo com a mesma chave: verifique se não existe já um registo com a chave "
                        "que está a tentar introduzir.")},
        {QStringLiteral("23503"),
         QStringLiteral("A operação foi recusada: o registo está ligado a outro registo que não existe ou que ainda o "
                        "usa.")},
        {QStringLiteral("23502"), QStringLiteral("Falta o conteúdo de um campo que não pode ficar vazio.")},
        {QStringLiteral("23514"),
         QStringLiteral("Um conteúdo não cumpre as regras do campo ou da tabela (tamanho ou valores aceites).")},
        {QStringLiteral("22001"), QStringLiteral("Um texto é mais comprido do que o campo admite.")},
        {QStringLiteral("22003"), QStringLiteral("Um número está fora dos limites que o campo admite.")},
        {QStringLiteral("22P02"), QStringLiteral("Um conteúdo não é compatível com o tipo de dados do campo.")},
        {QStringLiteral("22007"), QStringLiteral("Uma data ou hora não é válida.")},
        {QStringLiteral("22008"), QStringLiteral("Uma data ou hora está fora dos limites que o campo admite.")},
        {QStringLiteral("22012"), QStringLiteral("Um cálculo no servidor de base de dados dividiu por zero.")},
        {QStringLiteral("22021"), QStringLiteral("Um texto tem caracteres que a base de dados não aceita.")},
        {QStringLiteral("22023"), QStringLiteral("Um valor enviado ao servidor de base de dados não é válido.")},
        {QStringLiteral("21000"), QStringLiteral("Um comando encontrou mais registos do que devia haver.")},
        // The structure.
        {QStringLiteral("42P01"), QStringLiteral("A tabela não existe na base de dados.")},
        {QStringLiteral("42703"), QStringLiteral("O campo não existe na tabela.")},
        {QStringLiteral("42883"),
         QStringLiteral("A função não existe na base de dados: a estrutura da base de dados pode não estar "
                        "actualizada.")},
        {QStringLiteral("42704"), QStringLiteral("O objecto não existe no servidor de base de dados.")},
        {QStringLiteral("42P07"), QStringLiteral("A tabela ou o índice já existe na base de dados.")},
        {QStringLiteral("42710"), QStringLiteral("O objecto já existe no servidor de base de dados.")},
        {QStringLiteral("42P04"), QStringLiteral("A base de dados já existe no servidor.")},
        {QStringLiteral("42809"), QStringLiteral("O objecto da base de dados não é do tipo esperado.")},
        {QStringLiteral("42601"),
         QStringLiteral("O comando enviado ao servidor de base de dados tem um erro de sintaxe.")},
        {QStringLiteral("3D000"), QStringLiteral("A base de dados não existe no servidor.")},
        {QStringLiteral("3F000"), QStringLiteral("O esquema não existe na base de dados.")},
        {QStringLiteral("2BP01"),
         QStringLiteral("O objecto não pode ser eliminado: outros objectos da base de dados dependem dele.")},
        // Transactions.
        {QStringLiteral("25P02"),
         QStringLiteral("A transacção já tinha falhado num comando anterior: nenhum outro comando dela é executado "
                        "e nada dela fica gravado.")},
        {QStringLiteral("25006"),
         QStringLiteral("O servidor de base de dados só aceita leituras neste momento e a operação não foi feita.")},
        {QStringLiteral("25001"), QStringLiteral("Já existe uma transacção aberta nesta ligação.")},
        {QStringLiteral("25P01"), QStringLiteral("A operação só pode ser feita dentro de uma transacção.")},
        {QStringLiteral("25P03"),
         QStringLiteral("A sessão foi terminada pelo servidor de base de dados por ter ficado demasiado tempo numa "
                        "transacção sem actividade.")},
        // Limits and the rest.
        {QStringLiteral("54000"), QStringLiteral("A operação passa um limite do servidor de base de dados e não foi feita.")},
        {QStringLiteral("54001"), QStringLiteral("O comando é demasiado complexo para o servidor de base de dados.")},
        {QStringLiteral("0A000"), QStringLiteral("O servidor de base de dados não suporta esta operação.")},
        {QStringLiteral("XX000"),
         QStringLiteral("O servidor de base de dados teve uma falha interna e a operação não foi feita.")},
        {QStringLiteral("XX001"),
         QStringLiteral("O servidor de base de dados encontrou dados danificados e a operação não foi feita. Avise o "
                        "administrador do servidor.")},
        {QStringLiteral("XX002"),
         QStringLiteral("O servidor de base de dados encontrou um índice danificado e a operação não foi feita. "
                        "Avise o administrador do servidor.")},
    };
    return frases;
}

// By class, for the states the table does not name.
QString fraseDaClasse(const QString &classe)
{
    // Keys are the first two characters of a state. 23P01, for one, is not in the exact table and
    // so gets the sentence of "23".
    static const QHash<QString, QString> frases{
        {QStringLiteral("08"), QStringLiteral("A ligação ao servidor de base de dados falhou ou foi perdida.")},
        {QStringLiteral("22"), QStringLiteral("Um conteúdo não é compatível com o campo ou com a operação.")},
        {QStringLiteral("23"), QStringLiteral("A operação foi recusada por não cumprir uma regra dos dados da tabela.")},
        {QStringLiteral("25"), QStringLiteral("O estado da transacção não permite esta operação.")},
        {QStringLiteral("28"), QStringLiteral("O servidor de base de dados não aceita este login.")},
        {QStringLiteral("3D"), QStringLiteral("A base de dados não existe no servidor.")},
        {QStringLiteral("40"), QStringLiteral("A transacção foi anulada pelo servidor de base de dados. Tente novamente.")},
        {QStringLiteral("42"),
         QStringLiteral("O comando não pôde ser executado na estrutura actual da base de dados.")},
        {QStringLiteral("53"),
         QStringLiteral("O servidor de base de dados não tem recursos livres para executar a operação.")},
        {QStringLiteral("54"), QStringLiteral("A operação passa um limite do servidor de base de dados e não foi feita.")},
        {QStringLiteral("55"),
         QStringLiteral("O objecto da base de dados não está num estado que permita a operação.")},
        {QStringLiteral("57"), QStringLiteral("O servidor de base de dados interrompeu a operação.")},
        {QStringLiteral("58"),
         QStringLiteral("O servidor de base de dados não conseguiu ler ou escrever os seus ficheiros. Avise o "
                        "administrador do servidor.")},
        {QStringLiteral("XX"),
         QStringLiteral("O servidor de base de dados teve uma falha interna e a operação não foi feita.")},
    };
    // An unknown class gives an empty string, which FraseEstadoSql takes as the sign to use the
    // general sentence with the code.
    return frases.value(classe);
}

// The lock-table case of 53200: the server names the setting to raise (a name in any language).
bool semLugarParaBloqueios(const QString &texto)
{
    // Either setting counts: the first sizes the ordinary lock table, the second the predicate
    // locks of serializable transactions. Both run out under 53200, the state of a plain lack of
    // memory too, so only the text tells them apart.
    return texto.contains(u"max_locks_per_transaction") || texto.contains(u"max_pred_locks_per_transaction");
}

// The program's largest transaction takes a few hundred entries: the table is full because
// another session filled it, and the server's watch ends that login and logs it.
const QString FraseSemLugarParaBloqueios = QStringLiteral(
    "A operação não foi feita: outra sessão encheu a tabela de bloqueios do servidor de base de dados. O "
    "administrador do servidor foi avisado e essa sessão é terminada; tente de novo dentro de instantes.");

// Field labels of a server's message after its first line, and QPSQL's "(SQLSTATE)" at the end.
bool linhaDeCampo(const QString &linha)
{
    static const QRegularExpression campo(QStringLiteral("^(?:[A-Z][A-Z ]*(?: \\d+)?:\\s|\\([0-9A-Z]{5}\\)$)"));
    return campo.match(linha).hasMatch();
}

// The names the server put in double quotes in its first line: objects, constraints, values.
QStringList citados(const QString &primaria)
{
    // A quoted piece counts with 1 to 80 characters and no line break, so a long value is left out
    // whole, not cut. Names keep the order of their first appearance and a repeated one is listed
    // once.
    static const QRegularExpression aspas(QStringLiteral("\"([^\"\\n]{1,80})\""));
    QStringList r;
    for (const QRegularExpressionMatch &m : aspas.globalMatch(primaria))
        if (!r.contains(m.captured(1)))
            r << m.captured(1);
    return r;
}

// The classes whose sentence gains from the quoted names: data, integrity, structure, and a
// missing database or schema or a dependent object. For other classes FraseServidor leaves the
// quoted words out.
bool classeComNomes(const QString &estado)
{
    return estado.startsWith(u"22") || estado.startsWith(u"23") || estado.startsWith(u"42")
           || estado.startsWith(u"3D") || estado.startsWith(u"3F") || estado.startsWith(u"2B");
}

} // namespace

// Goes from the most exact sentence to the most general, so the result is never empty. 42P01 is
// found in the table; 42P18 is not and gets the sentence of class "42"; a state whose class is
// unknown too gets the last sentence, with its code in it.
QString FraseEstadoSql(const QString &estadoSql)
{
    // This test has to come first: an empty state would otherwise run through both tables and end
    // in the general sentence, with an empty code and the claim that the server refused.
    if (estadoSql.isEmpty())
        return QStringLiteral("Não foi possível comunicar com o servidor de base de dados: a ligação falhou ou foi "
                              "perdida.");
    const auto it = frasesPorEstado().constFind(estadoSql);
    if (it != frasesPorEstado().constEnd())
        return *it;
    if (const QString classe = fraseDaClasse(estadoSql.left(2)); !classe.isEmpty())
        return classe;
    return QStringLiteral("O servidor de base de dados recusou a operação (código %1) e ela não foi feita.")
        .arg(estadoSql);
}

// Cuts the severity from the first line and then collects lines until one looks like a field.
// "ERROR:  Falta o cliente\nCONTEXT:  PL/pgSQL function..." gives "Falta o cliente". An empty text
// gives an empty string.
QString MensagemPrimaria(const QString &textoServidor)
{
    // Anchored at the start and limited to one word in capitals, so a colon further along in the
    // sentence is not touched.
    static const QRegularExpression severidade(QStringLiteral("^\\s*[A-Z]+:\\s+"));
    QStringList linhas = textoServidor.split(u'\n');
    if (linhas.isEmpty())
        return QString();
    linhas[0].remove(severidade);
    // The first line is taken without asking linhaDeCampo; only the lines after it can end the
    // sentence. A raised sentence of several lines is thus kept with its line breaks.
    QStringList primaria{linhas[0]};
    for (qsizetype i = 1; i < linhas.size() && !linhaDeCampo(linhas[i]); ++i)
        primaria << linhas[i];
    return primaria.join(u'\n').trimmed();
}

// Decides whether the text may be shown to a user as it is, so a wrong "true" would put the
// server's own words on the screen.
bool RecusaDoPrograma(const QString &estadoSql, const QString &textoServidor)
{
    // The program's own class settles it by the state alone; the context is read only for other
    // states.
    if (estadoSql.startsWith(u"ZV"))
        return true;
    // The innermost context comes first: the first PL/pgSQL frame ("PL/pgSQL function f(int)
    // line 5 at RAISE") is the statement that failed.
    static const QRegularExpression quadro(QStringLiteral("PL/pgSQL\\s+\\S+.*\\s\\d+\\s"));
    // The search starts at the second line because the first is the message itself, whose wording
    // must not pass for a frame.
    const QStringList linhas = textoServidor.split(u'\n');
    for (qsizetype i = 1; i < linhas.size(); ++i)
        if (quadro.match(linhas[i]).hasMatch())
            return linhas[i].trimmed().endsWith(u" RAISE");
    // Without a PL/pgSQL frame the refusal came from a plain statement and is the server's own.
    return false;
}

QString FraseServidor(const QString &estadoSql, const QString &textoServidor)
{
    // Asked before any table, because a RAISE may carry a state that the tables know, and their
    // sentence would then hide the one raised.
    if (RecusaDoPrograma(estadoSql, textoServidor)) {
        const QString propria = MensagemPrimaria(textoServidor);
        // A raise without text falls through to the tables: state ZV001 with an empty text ends in
        // the general sentence naming ZV001.
        if (!propria.isEmpty())
            return propria;
    }
    // Has to precede the lookup by state, since the table's sentence for 53200 speaks of memory
    // and sends the user to the wrong cause.
    if (estadoSql == u"53200" && semLugarParaBloqueios(textoServidor))
        return FraseSemLugarParaBloqueios;
    QString frase = FraseEstadoSql(estadoSql);
    // For 22P02 with the text invalid input syntax for type integer: "abc", the sentence gets "
    // (abc)" after it. The names are taken from the primary message only, so quoted words in
    // DETAIL or CONTEXT are not shown.
    if (classeComNomes(estadoSql))
        if (const QStringList nomes = citados(MensagemPrimaria(textoServidor)); !nomes.isEmpty())
            frase += QStringLiteral(" (%1)").arg(nomes.join(QStringLiteral(", ")));
    return frase;
}

// Only the description is meant for the user. The state and the text are kept beside it unchanged,
// since PidsDoImpasse finds the sessions of a deadlock through them.
ErrorInfo ErroServidor(const QString &estadoSql, const QString &textoServidor)
{
    ErrorInfo info;
    info.number = NumeroErroSqlState(estadoSql);
    info.source = QStringLiteral("PostgreSQL");
    info.description = FraseServidor(estadoSql, textoServidor);
    info.estadoSql = estadoSql;
    info.detalheServidor = textoServidor;
    return info;
}

// Does not clear the result: it stays the caller's. State and message are copied into QStrings, so
// the caller may clear it as soon as this returns.
ErrorInfo ErroResultadoPq(const pg_result *resultado, const pg_conn *ligacao)
{
    // libpq gives null for this field when the failure did not come from the server, such as a
    // connection lost in the middle of a command; a null result is treated the same way.
    const char *estado = resultado ? PQresultErrorField(resultado, PG_DIAG_SQLSTATE) : nullptr;
    if (!estado)
        return ErroLigacaoPq(ligacao);
    // The state is plain ASCII, while the message may hold accented text and is read as UTF-8.
    return ErroServidor(QString::fromLatin1(estado), QString::fromUtf8(PQresultErrorMessage(resultado)).trimmed());
}

// The empty state is what makes FraseEstadoSql choose the connection sentence. A null connection
// is accepted and leaves the server's text empty.
ErrorInfo ErroLigacaoPq(const pg_conn *ligacao)
{
    return ErroServidor(QString(), ligacao ? QString::fromUtf8(PQerrorMessage(ligacao)).trimmed() : QString());
}

// Takes the pids from the text because libpq offers no field for them. With "Process 10 waits
// for...; blocked by process 20." and then the reverse line, the list becomes 10, 20; both proprio
// 10 and proprio 0 leave 20.
QList<int> PidsDoImpasse(const ErrorInfo &erro, int proprio)
{
    QList<int> pids;
    if (erro.estadoSql != u"40P01")
        return pids;
    // "Process 10721 waits for ShareLock on transaction 754; blocked by process 10722."
    static const QRegularExpression processo(QStringLiteral("\\b[Pp]rocess(?:o)? (\\d+)"));
    // The pattern accepts "Process", "process" and "processo", so English and Portuguese server
    // messages are both read. A deadlock names each process at least twice, hence the test for
    // repeats.
    for (const QRegularExpressionMatch &m : processo.globalMatch(erro.detalheServidor)) {
        // toInt gives 0 for a number too large for an int, and the test below drops it.
        const int pid = m.captured(1).toInt();
        if (pid > 0 && !pids.contains(pid))
            pids << pid;
    }
    // A known pid is removed by value, wherever it stands, and if the text does not name it the
    // list stays whole. Without one only the position can tell, so the order of the text must be
    // kept up to here.
    if (proprio != 0)
        pids.removeAll(proprio);
    else if (!pids.isEmpty())
        pids.removeFirst();
    return pids;
}
