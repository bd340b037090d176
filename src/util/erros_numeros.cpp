/*
 * Turns database failures into the program's error numbers, and numbers into Portuguese sentences.
 * ErroBaseDados takes the driver's error: one that carries its own sentence is filled in here,
 * with its number from NumeroErroSqlState, and the others go to ErroServidor. TextoErro gives the
 * sentence for a number and passes those it does not list to CausaServidor, which knows the
 * server's own causes. An empty sentence means that neither lists the number. The only lasting
 * data is a constant table from SQLSTATE to number, so the order of calls does not matter.
 */
#include "util/erros_numeros.h"

#include "util/frases_servidor.h"

#include <QHash>
#include <QSqlError>

// Its own cases win over CausaServidor's, so a sentence for a number listed in both places would
// be taken from here. The returned text is for display; decisions should rest on the number.
QString TextoErro(qint32 numero)
{
    switch (numero) {
    case 5: return QStringLiteral("Tentativa de acesso inválida / falha de argumentos");
    case 6: return QStringLiteral("Conteúdo máximo da variável excedido");
    case 7: return QStringLiteral("Falha de memória");
    case 9: return QStringLiteral("Índice do array / coleção fora do alcance do mesmo");
    case 10: return QStringLiteral("O array/coleção é de tamanho fixo ou está temporáriamente trancado");
    case 11: return QStringLiteral("Divisão por zero");
    case 13: return QStringLiteral("Falha de concordância de tipos");
    // Two numbers share this sentence, so the text alone does not tell which one was raised.
    case 53:
    case 1004: return QStringLiteral("Ficheiro não encontrado");
    case 75: return QStringLiteral("Acesso negado ao ficheiro");
    case 76: return QStringLiteral("Caminho inválido");
    case 91: return QStringLiteral("Variável não inicializada");
    case 94: return QStringLiteral("Campo com conteúdo Nulo");
    case 1002: return QStringLiteral("Falha de cálculo, verifique a sintaxe");
    case 3021: return QStringLiteral("Fim de ficheiro e o registo não foi encontrado ou foi eliminado");
    case 3219: return QStringLiteral("Adicionar novo registo sem efetuar update ");
    case 3265: return QStringLiteral("Campo inexistente na tabela ");
    case 3704: return QStringLiteral("Tentativa de encerramento de um objecto já fechado");
    case 3705: return QStringLiteral("Abertura de um objecto já aberto");
    case 3709: return QStringLiteral("Falha na Ligação à base de dados / tabela ");
    // From here the labels are named constants in the same switch as the plain numbers: giving one
    // of them a value already used above would not compile.
    case ErroNumero::ConteudoNaoSuportadoCom: return QStringLiteral("Conteúdo não suportado");
    case ErroNumero::FalhaLigacao:
        return QStringLiteral("Falha na ligação ao servidor ou não pode abrir mais ligações na transação corrente");
    case ErroNumero::TabelaInexistente: return QStringLiteral("Tabela inexistente ou base de dados inexistente");
    case ErroNumero::ConteudoNaoSuportado: return QStringLiteral("Conteúdo não suportado (tamanho / tipo");
    case ErroNumero::LoginInvalido:
        return QStringLiteral("O utilizador(login) introduzido ou a password são inválidos");
    case ErroNumero::TransacaoRepetida: return QStringLiteral("Não pode abrir novamente a mesma transação");
    case ErroNumero::ConteudoNaoCompativel:
        return QStringLiteral("Conteúdo não compatível com o campo [tipo de dados]");
    case ErroNumero::TempoExpirado:
        return QStringLiteral("O tempo máximo de ligação / execução do comando foi expirado");
    // NumeroErroSqlState gives this number for several states, 42703, 42601 and 42710 among them,
    // so the exact state has to be read from the error itself.
    case ErroNumero::ErroNoComando: return QStringLiteral("Campo inexistente na tabela");
    case ErroNumero::ChavesDuplicadas:
        return QStringLiteral("Existência de Chaves Duplicadas. Verifique se não existe já um registo com a "
                              "chave que está a tentar introduzir (Ex. Código)");
    // For example, DiscoCheio is not listed above and gets its sentence from CausaServidor; a
    // number unknown there too comes back as an empty text.
    default: return CausaServidor(numero);
    }
}

// Answers only for causes that lie with the server or with another session. The numbers TextoErro
// handles itself, such as ChavesDuplicadas, give an empty text here, so a direct caller can use
// emptiness as the test for "not a server cause".
QString CausaServidor(qint32 numero)
{
    switch (numero) {
    case ErroNumero::SemPermissao:
        return QStringLiteral("O login não tem permissão para esta operação no servidor de base de dados");
    case ErroNumero::DiscoCheio: return QStringLiteral("O disco do servidor de base de dados está cheio");
    case ErroNumero::MemoriaEsgotada: return QStringLiteral("O servidor de base de dados ficou sem memória");
    case ErroNumero::LigacoesEsgotadas: return QStringLiteral("O servidor de base de dados não aceita mais ligações");
    case ErroNumero::RecursosEsgotados:
        return QStringLiteral("O servidor de base de dados não tem recursos livres para executar o comando");
    case ErroNumero::BloqueioIndisponivel:
        return QStringLiteral("O registo ou a tabela está bloqueado por outra sessão da base de dados");
    case ErroNumero::SessaoTerminada:
        return QStringLiteral("A sessão foi terminada pelo administrador ou pelo encerramento do servidor");
    case ErroNumero::ServidorEncerrado:
        return QStringLiteral("O servidor de base de dados está a ser encerrado ou reiniciado");
    // Reached from a serialization failure (40001), a deadlock (40P01) and the program's own
    // ZV002; in each case the same operation may succeed when run again.
    case ErroNumero::RepetirOperacao:
        return QStringLiteral("A operação colidiu com outra sessão da base de dados e foi anulada: tente novamente");
    default: return QString();
    }
}

// Looks for the exact state first, then for its class, and last falls back on FalhaLigacao. So
// 53300 gives LigacoesEsgotadas from the table, 53400 gives RecursosEsgotados from its class, and
// an empty state gives FalhaLigacao.
qint32 NumeroErroSqlState(const QString &sqlState)
{
    // Built on the first call and only read afterwards. Several states may share a number, so the
    // mapping cannot be turned back into a state.
    static const QHash<QString, qint32> porEstado{
        {QStringLiteral("23505"), ErroNumero::ChavesDuplicadas},
        {QStringLiteral("42P01"), ErroNumero::TabelaInexistente},
        {QStringLiteral("3F000"), ErroNumero::TabelaInexistente},
        {QStringLiteral("3D000"), ErroNumero::TabelaInexistente},
        {QStringLiteral("42703"), ErroNumero::ErroNoComando},
        {QStringLiteral("42601"), ErroNumero::ErroNoComando},
        {QStringLiteral("42710"), ErroNumero::ErroNoComando},   // the object (a login) exists already
        {QStringLiteral("28P01"), ErroNumero::LoginInvalido},
        {QStringLiteral("28000"), ErroNumero::LoginInvalido},
        {QStringLiteral("57014"), ErroNumero::TempoExpirado},
        {QStringLiteral("55P03"), ErroNumero::BloqueioIndisponivel},
        {QStringLiteral("42501"), ErroNumero::SemPermissao},
        {QStringLiteral("53100"), ErroNumero::DiscoCheio},
        {QStringLiteral("53200"), ErroNumero::MemoriaEsgotada},
        {QStringLiteral("53300"), ErroNumero::LigacoesEsgotadas},
        {QStringLiteral("57P01"), ErroNumero::SessaoTerminada},
        {QStringLiteral("57P02"), ErroNumero::ServidorEncerrado},
        {QStringLiteral("57P03"), ErroNumero::ServidorEncerrado},
        {QStringLiteral("40001"), ErroNumero::RepetirOperacao},
        {QStringLiteral("40P01"), ErroNumero::RepetirOperacao},
        // The program's own: the trip numbering exhausted; a number taken meanwhile (save again);
        // a centre row's amount beyond the largest the trip screen takes (as a field's overflow).
        {QStringLiteral("ZV001"), ErroNumero::Overflow},
        {QStringLiteral("ZV002"), ErroNumero::RepetirOperacao},
        {QStringLiteral("ZV003"), ErroNumero::ConteudoNaoSuportado},
        // A lock asked for out of the program's order (checked on the test cluster only).
        {QStringLiteral("ZV004"), ErroNumero::ErroNoComando},
        {QStringLiteral("22001"), ErroNumero::ConteudoNaoSuportado},
        {QStringLiteral("22003"), ErroNumero::ConteudoNaoSuportado},
        {QStringLiteral("23514"), ErroNumero::ConteudoNaoSuportado}, // a length-bound domain's check
        {QStringLiteral("22P02"), ErroNumero::ConteudoNaoCompativel},
        {QStringLiteral("22007"), ErroNumero::ConteudoNaoCompativel},
        {QStringLiteral("22008"), ErroNumero::ConteudoNaoCompativel},
    };
    // The exact match must come before the class tests: otherwise 53100 would lose its own number,
    // DiscoCheio, to the general one for class 53.
    const auto it = porEstado.constFind(sqlState);
    if (it != porEstado.constEnd())
        return *it;
    // The first two of a SQLSTATE's five characters are its class; 25 is the invalid transaction
    // states, such as 25P02. The length test keeps out other codes that merely begin with the same
    // digits.
    if (sqlState.size() == 5 && sqlState.startsWith(QLatin1String("25")))
        return ErroNumero::TransacaoRepetida;
    // The rest of class 53: another of the server's limits (disk quota, configuration limits).
    if (sqlState.size() == 5 && sqlState.startsWith(QLatin1String("53")))
        return ErroNumero::RecursosEsgotados;
    // Every state not matched above ends here too, so this number does not prove that the
    // connection was lost; estadoSql or the server's text tells more.
    return ErroNumero::FalhaLigacao;
}

// Splits errors by whether driverText is filled. With it empty and a database text present, the
// result is built here; every other mix, both texts empty included, goes to ErroServidor.
ErrorInfo ErroBaseDados(const QSqlError &erro)
{
    // The driver and libpq name their layer in driverText ("QPSQL: ..."); an error the program
    // made to carry its own sentence (a bounded wait's, the login's values) leaves it empty.
    if (erro.driverText().isEmpty() && !erro.databaseText().isEmpty()) {
        ErrorInfo propria;
        // The number still comes from the state, so callers that branch on numbers treat such an
        // error like one sent by the server: 57014 gives TempoExpirado in both cases.
        propria.number = NumeroErroSqlState(erro.nativeErrorCode());
        propria.source = QStringLiteral("PostgreSQL");
        // The sentence is kept word for word, not replaced by the one TextoErro has for the
        // number.
        propria.description = erro.databaseText();
        propria.estadoSql = erro.nativeErrorCode();
        return propria;
    }
    // The server's text is preferred; the driver's stands in when the server sent none, as can
    // happen when no connection was made.
    return ErroServidor(erro.nativeErrorCode(), erro.databaseText().isEmpty() ? erro.driverText() : erro.databaseText());
}
