// The error reporter: the error row in TabAnomalias and the message the user sees.
#include "services/pesquisa_tabelas.h"
#include "services/servidor_texto.h"

#include "services/vigia_ligacao.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/ligacao_perdida.h"
#include "util/limite_registos.h"
#include "util/prompter.h"
#include "util/sessao.h"
#include "util/transaccao.h"
#include "util/vigia_esperas.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

const QString NomeLigacaoErros = QStringLiteral("zelvani_erros");
constexpr int SegundosLigacaoErros = 5;

// At most n characters (code points, as varchar counts them), never half a surrogate pair.
QString cortaCaracteres(const QString &texto, int n)
{
    qsizetype i = 0;
    for (int contados = 0; i < texto.size() && contados < n; ++contados)
        i += (texto.at(i).isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) ? 2 : 1;
    // Null texts would be stored as Null.
    return i == 0 ? QStringLiteral("") : texto.left(i);
}

bool mesmoDestino(const QSqlDatabase &a, const QSqlDatabase &b)
{
    return a.hostName() == b.hostName() && a.port() == b.port() && a.databaseName() == b.databaseName()
           && a.userName() == b.userName() && a.password() == b.password();
}

void removeLigacaoErros()
{
    if (!QSqlDatabase::contains(NomeLigacaoErros))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(NomeLigacaoErros, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(NomeLigacaoErros);
}

// The error rows' own connection, made from the shared one's login values. Kept open between
// rows; made anew when the shared connection now points elsewhere (another company, another
// login). An invalid or unopened connection when it cannot be opened.
QSqlDatabase ligacaoErros(const QSqlDatabase &geral)
{
    if (QSqlDatabase::contains(NomeLigacaoErros)) {
        QSqlDatabase db = QSqlDatabase::database(NomeLigacaoErros, false);
        if (db.isOpen() && mesmoDestino(db, geral))
            return db;
    }
    removeLigacaoErros();
    QSqlDatabase db = QSqlDatabase::cloneDatabase(geral, NomeLigacaoErros);
    QString opcoes = VigiaLigacao::opcoesLibpq(SegundosLigacaoErros);
    opcoes += OpcoesSegurancaLibpq(geral.hostName(), !geral.userName().isEmpty());
    db.setConnectOptions(opcoes);
    if (db.open())
        VigiaLigacao::defineNaSessao(db);
    return db;
}

} // namespace

PesquisaTabelas &PesquisaTabelas::partilhado()
{
    static PesquisaTabelas instancia;
    return instancia;
}

QString PesquisaTabelas::TextoErroReportado(qint32 lngNumeroERRO)
{
    switch (lngNumeroERRO) {
    case 53: return QStringLiteral("Ficheiro Não Encontrado");
    case 75: return QStringLiteral("Acesso negado ao Ficheiro");
    case 76: return QStringLiteral("Caminho Inválido");
    case 91: return QStringLiteral("SetFocus/Variavel não está bem definida");
    case 94: return QStringLiteral("Campo com conteúdo Nulo");
    case 1002: return QStringLiteral("Falha de Cálculo, Verifique a sintaxe");
    case 1004: return QStringLiteral("Ficheiro não encontrado");
    case 3021: return QStringLiteral("Fim de Ficheiro e o registo não foi encontrado ou foi eliminado");
    case 3219: return QStringLiteral("Adicionar Novo Registo sem efectuar Update ");
    case 3265: return QStringLiteral("Campo Inexistente na Tabela ");
    case 3704: return QStringLiteral("Fecho de um objecto já Fechado");
    case 3705: return QStringLiteral("Abertura de um objecto já Aberto");
    case 3709: return QStringLiteral("Falha na Ligação à Base de Dados / Tabela ");
    case ErroNumero::ConteudoNaoSuportadoCom: return QStringLiteral("Conteúdo Não Suportado");
    case ErroNumero::FalhaLigacao:
        return QStringLiteral("Falha na Ligação ao Servidor ou não pode abrir mais Ligações na Transacção");
    case ErroNumero::TabelaInexistente: return QStringLiteral("Tabela Inexistente ou Base de Dados");
    case ErroNumero::ConteudoNaoSuportado:
        return QStringLiteral("O Campo não Suporta este Formato (Tamanho,Tipo de Campo,...");
    case ErroNumero::LoginInvalido: return QStringLiteral("O Utilizador(Login) ou Password é Inválido!");
    case ErroNumero::TransacaoRepetida: return QStringLiteral("Não pode abrir novamente a mesma transacção");
    // No field name reaches the reporter: the brackets say what kind of field it is about.
    case ErroNumero::ConteudoNaoCompativel: return QStringLiteral("Conteúdo não compatível com o campo [tipo de dados]");
    case ErroNumero::TempoExpirado: return QStringLiteral("Expirou o tempo da ligação/Execução");
    case ErroNumero::ErroNoComando: return QStringLiteral("Campo Inexistente na Tabela");
    default: return CausaServidor(lngNumeroERRO);
    }
}

void PesquisaTabelas::Erros(qint32 lngNumeroERRO, QString &strDescricaoERRO, QString &strCaptionForm,
                            QString &strOpcao)
{
    // A lost connection's own message tells what became of the operation; the server is not
    // there to keep the row either.
    if (perdaEntregueAoVigia() || esperaFaladaPeloVigia(lngNumeroERRO))
        return;
    const QString texto = TextoErroReportado(lngNumeroERRO);
    LancaErros(strCaptionForm + u'/' + strOpcao, strDescricaoERRO);

    if (!EDiv::TrimBrancos(strOpcao).isEmpty())
        strOpcao = QStringLiteral(" -> ") + strOpcao;
    strCaptionForm += strOpcao;

    const QString CR = QStringLiteral("\r");
    QString mensagem;
    if (!texto.isEmpty()) {
        strDescricaoERRO = QStringLiteral("[ ") + strDescricaoERRO + QStringLiteral(" ]");
        mensagem = QStringLiteral("Processo/Validação não Executado") + CR + CR + texto + CR + CR + strDescricaoERRO;
    } else if (lngNumeroERRO != 0) {
        mensagem = QStringLiteral("Ocorreu uma Falha no Sistema") + CR + CR + CR + CR + QStringLiteral("[ ")
                   + QString::number(lngNumeroERRO) + QStringLiteral(" -> ") + strDescricaoERRO + QStringLiteral(" ]");
    } else {
        strDescricaoERRO = QStringLiteral("[ ") + strDescricaoERRO + QStringLiteral(" ]");
        mensagem = QStringLiteral("Não foi possivel terminar o Processo") + CR + CR + CR + strDescricaoERRO;
    }
    Prompter::actual().alertInfo(strCaptionForm, mensagem, 3, QStringLiteral("&Ok"));
}

void PesquisaTabelas::Erros(qint32 lngNumeroERRO, const QString &strDescricaoERRO, const QString &strCaptionForm,
                            const QString &strOpcao)
{
    QString descricao = strDescricaoERRO, caption = strCaptionForm, opcao = strOpcao;
    Erros(lngNumeroERRO, descricao, caption, opcao);
}

void PesquisaTabelas::LancaErros(const QString &strOpcao, const QString &strErrDescricao)
{
    const EstadoLogin &login = EstadoLogin::actual();
    QString descricao = strErrDescricao;
    descricao.replace(u'\'', u'´');
    // The server keeps no NUL in a text.
    descricao.replace(QChar(0), u' ');
    // Cut where the server cuts: the report keeps what it would have kept.
    if (descricao.size() > MaximoTextoRegisto)
        descricao = cortaCaracteres(descricao, int(MaximoTextoRegisto));

    bool perdida = false;
    {
        const QSqlDatabase geral = QSqlDatabase::database(LigacaoGeral, false);
        if (!geral.isValid() || !geral.isOpen())
            return;
        const QSqlDatabase db = ligacaoErros(geral);
        if (!db.isOpen())
            return;
        QSqlQuery q(db);
        perdida = !executaIsolado(q, db,
                                  FragmentoSql(QStringLiteral("INSERT INTO tabanomalias (opcao, anomalia, machinename, "
                                                              "utilizador, datasys) VALUES (?, ?, ?, ?, LOCALTIMESTAMP)"),
                                               {cortaCaracteres(strOpcao, 100), descricao,
                                                cortaCaracteres(login.NomeMaquina, 128),
                                                cortaCaracteres(login.UtilizadorActual, 128)}))
                  && !executaIsolado(q, db, "SELECT 1");
    }
    // A connection the server dropped is made anew for the next row.
    if (perdida)
        removeLigacaoErros();
}

void PesquisaTabelas::FechaLigacaoErros() { removeLigacaoErros(); }
