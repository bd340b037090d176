// What the program does for a plain login (a program login in the group, with its own password,
// over TCP) works under the table of verbs, with no refusal of the server on the way: a trip, a
// card and a budget saved, copied and deleted, a document stored and taken out, the user's own
// settings, an error reported. And the rows every login shares stay out of his reach.
#include "apoio_viagens.h"

#include "app/apoio_base_empresa.h"
#include "app/loggeral.h"
#include "lists/historico_documentos_dados.h"
#include "movements/cartoes_dados.h"
#include "movements/orcamentos_dados.h"
#include "movements/viagens_ecra_dados.h"
#include "services/espera_excedida.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "support/recording_prompter.h"
#include "util/esquema.h"
#include "util/esquema_verbos.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace apoio_viagens;

class TstFluxosLoginSimples : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void viagem();
    void cartao();
    void cartaoNovoNaoFicaPreso();
    void numeracaoNaoSePrende();
    void orcamento();
    void documentosDefinicoesEErros();
    void partilhadasSoParaLer_data();
    void partilhadasSoParaLer();

private:
    QSqlDatabase admin() const { return QSqlDatabase::database(QStringLiteral("admin_bd")); }
    QSqlDatabase db() const { return Ligacao::geral().bd(); }
    // The other clerk's own database client over TCP, not opened yet.
    QSqlDatabase clienteDoClerk(const QString &nome) const;
    // No server refusal reached the user or the error table.
    void semRecusas(const RecordingPrompter &prompter);

    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QString m_login;
    QString m_clerk; // another plain login, with a database client of his own
    const QString m_senha = QStringLiteral("Senha-Fluxos1");
};

void TstFluxosLoginSimples::initTestCase()
{
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("fluxos_login"));
    m_login = QStringLiteral("fx%1_ana").arg(QCoreApplication::applicationPid());
    apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_login));
    m_clerk = QStringLiteral("fx%1_clerk").arg(QCoreApplication::applicationPid());
    for (const QString &login : {m_login, m_clerk}) {
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
        m_base->criaLogin(login, m_senha);
    }
    QSqlDatabase a = TestCluster::get().superuserConnection(QStringLiteral("admin_bd"), m_base->nome());
    QVERIFY(a.open());
    executa(a, QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao, maxviagens, maxviagensdatacontrolo) "
                              "VALUES ('P1', 'Rui Sá', 0, '')"));
    executa(a, QStringLiteral("INSERT INTO tabmotivosviagem (motivoviagem, designacao, controlamaxviagens) "
                              "VALUES ('REU', 'Reunião', 0)"));
    executa(a, QStringLiteral("INSERT INTO tabcentrocustos (centrocusto, designacao) "
                              "VALUES ('CC1', 'Comercial'), ('CC2', 'Produção')"));
    executa(a, QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) VALUES "
                              "('CC1', '2024', '03', 1000, 0), ('CC2', '2024', '03', 1000, 0)"));
    EstadoLogin &l = EstadoLogin::actual();
    l.BaseDadosActual = m_base->nome();
    l.UtilizadorActual = m_login;
    l.NomeMaquina = QStringLiteral("posto1");
    l.SuperUtilizador = false;
}

void TstFluxosLoginSimples::cleanupTestCase()
{
    admin().close();
    QSqlDatabase::removeDatabase(QStringLiteral("admin_bd"));
    m_base.reset();
    for (const QString &login : {m_login, m_clerk})
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
}

void TstFluxosLoginSimples::init()
{
    Ligacao geral = Ligacao::geral();
    QString tipo = QStringLiteral("SQL"), senha = m_senha;
    QVERIFY(Mervo::Abre_Connexao(geral, QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port), m_base->nome(),
                                 m_login, senha, QString(), tipo, 120, 60, true));
    QCOMPARE(valor(db(), QStringLiteral("SELECT current_user || '|' || rolsuper FROM pg_roles "
                                        "WHERE rolname = current_user")),
             m_login + QStringLiteral("|false"));
}

void TstFluxosLoginSimples::cleanup()
{
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
}

QSqlDatabase TstFluxosLoginSimples::clienteDoClerk(const QString &nome) const
{
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
    c.setHostName(QStringLiteral("127.0.0.1"));
    c.setPort(TestCluster::get().port);
    c.setDatabaseName(m_base->nome());
    c.setUserName(m_clerk);
    c.setPassword(m_senha);
    return c;
}

void TstFluxosLoginSimples::semRecusas(const RecordingPrompter &prompter)
{
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.calls.isEmpty() ? QString() : prompter.calls.first().mensagem));
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM tabanomalias WHERE anomalia ILIKE '%permission%'")),
             QStringLiteral("0"));
}

void TstFluxosLoginSimples::viagem()
{
    RecordingPrompter prompter;
    const QString p = Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo());
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens_linhas WHERE idprocesso = '%1'").arg(p)),
             QStringLiteral("2"));
    QCOMPARE(valor(admin(), QStringLiteral("SELECT sum(executado) FROM movcentrocustosorc WHERE ano = '2024'")),
             QStringLiteral("300.0000"));
    ViagemDados d = exemplo();
    d.cabecalho.Custo_Aviao = m("400");
    d.cabecalho.Custo_Total = m("400");
    d.linhas.removeLast();
    QCOMPARE(Viagens::GravaViagemCompleta(db(), Opcao, m_login, p, d), p);
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens_linhas WHERE idprocesso = '%1'").arg(p)),
             QStringLiteral("1"));
    Viagens::EliminaViagem(db(), Opcao, p, QStringLiteral("Rui Sá"));
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens")), QStringLiteral("0"));
    QCOMPARE(valor(admin(), QStringLiteral("SELECT sum(executado) FROM movcentrocustosorc WHERE ano = '2024'")),
             QStringLiteral("0.0000"));
    // Logged in his name, dated by the server.
    QCOMPARE(valor(admin(), QStringLiteral("SELECT string_agg(DISTINCT utilizador || '|' || "
                                           "(data = to_char(now() AT TIME ZONE zelvani_fuso_da_base(), 'YYYY-MM-DD')), ',') "
                                           "FROM loggeral WHERE opcao = '%1'").arg(Opcao)),
             m_login + QStringLiteral("|true"));
    semRecusas(prompter);
}

void TstFluxosLoginSimples::cartao()
{
    RecordingPrompter prompter;
    CartaoRegisto c;
    c.Cartao = QStringLiteral("4000");
    c.CartaoValor = m("10");
    c.CentroCusto = QStringLiteral("CC1");
    const QString p = Cartoes::Grava(db(), QStringLiteral("Movimentos de Cartões"), QString(), c);
    QVERIFY(!p.isEmpty());
    c.CartaoValor = m("12.5");
    QCOMPARE(Cartoes::Grava(db(), QStringLiteral("Movimentos de Cartões"), p, c), p);
    const qint64 numero = Cartoes::NumRegistoDoProcesso(db(), p);
    QCOMPARE(valor(admin(), QStringLiteral("SELECT cartaovalor FROM movcartoes WHERE numregisto = %1").arg(numero)),
             QStringLiteral("12.5000"));
    Cartoes::Elimina(db(), QStringLiteral("Movimentos de Cartões"), numero, p, c.Cartao);
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movcartoes")), QStringLiteral("0"));
    semRecusas(prompter);
}

// The new-card lock is any login's to take, through the program's function: one who keeps it in
// an open transaction holds up a new card only for the bounded wait, and is named.
void TstFluxosLoginSimples::cartaoNovoNaoFicaPreso()
{
    RecordingPrompter prompter;
    const QString cliente = QStringLiteral("cliente_clerk");
    {
        QSqlDatabase c = clienteDoClerk(cliente);
        QVERIFY2(c.open(), qPrintable(c.lastError().text()));
        QVERIFY(c.transaction());
        QSqlQuery q(c);
        QVERIFY2(q.exec(QStringLiteral("SELECT zelvani_bloqueia(%1)").arg(Esquema::BloqueioCartoes)),
                 qPrintable(q.lastError().text()));

        const auto limite = EsperaExcedida::limite();
        EsperaExcedida::defineLimite(std::chrono::milliseconds(1500));
        const auto repoe = qScopeGuard([&] { EsperaExcedida::defineLimite(limite); });
        CartaoRegisto cartao;
        cartao.Cartao = QStringLiteral("4100");
        QString erro;
        try {
            Cartoes::Grava(db(), QStringLiteral("Movimentos de Cartões"), QString(), cartao);
        } catch (const EsperaExcedida &e) {
            erro = e.info().description;
        }
        QCOMPARE(erro, QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado pelo "
                                      "utilizador %1. Tente novamente.")
                           .arg(m_clerk));
        QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movcartoes")), QStringLiteral("0"));

        QVERIFY(c.rollback());
        const QString p = Cartoes::Grava(db(), QStringLiteral("Movimentos de Cartões"), QString(), cartao);
        Cartoes::Elimina(db(), QStringLiteral("Movimentos de Cartões"), Cartoes::NumRegistoDoProcesso(db(), p), p,
                         cartao.Cartao);
        c.close();
    }
    QSqlDatabase::removeDatabase(cliente);
    QVERIFY(prompter.calls.isEmpty());
}

// The trip numbering is no login's to hold: a number no stored trip has is refused him, and a
// stored trip's number he keeps held in an open transaction holds up neither that trip's save nor
// a new trip's, whose number follows the highest stored.
void TstFluxosLoginSimples::numeracaoNaoSePrende()
{
    RecordingPrompter prompter;
    const QString p = Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo());
    const QString cliente = QStringLiteral("cliente_numeracao");
    {
        QSqlDatabase c = clienteDoClerk(cliente);
        QVERIFY2(c.open(), qPrintable(c.lastError().text()));
        QSqlQuery q(c);
        const QString seguinte = QStringLiteral("%1").arg(p.toLongLong() + 1, 10, 10, QLatin1Char('0'));
        for (const QString &numero : {QStringLiteral("9999999998"), QStringLiteral("9999999999"), seguinte}) {
            QVERIFY(c.transaction());
            QVERIFY2(!q.exec(QStringLiteral("SELECT zelvani_reserva_processo('%1')").arg(numero)), qPrintable(numero));
            QVERIFY(c.rollback());
        }
        QVERIFY(c.transaction());
        QVERIFY2(q.exec(QStringLiteral("SELECT zelvani_reserva_processo('%1')").arg(p)), qPrintable(q.lastError().text()));

        const auto limite = EsperaExcedida::limite();
        EsperaExcedida::defineLimite(std::chrono::milliseconds(1500));
        const auto repoe = qScopeGuard([&] { EsperaExcedida::defineLimite(limite); });
        ViagemDados d = exemplo();
        d.linhas.removeLast();
        QCOMPARE(Viagens::GravaViagemCompleta(db(), Opcao, m_login, p, d), p);
        const QString novo = Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo());
        QCOMPARE(novo, seguinte);
        QVERIFY(c.rollback());
        c.close();
    }
    QSqlDatabase::removeDatabase(cliente);
    semRecusas(prompter);
}

void TstFluxosLoginSimples::orcamento()
{
    RecordingPrompter prompter;
    OrcamentoRegisto r;
    r.CentroCusto = QStringLiteral("CC2");
    r.Ano = QStringLiteral("2030");
    r.Mes = QStringLiteral("01");
    r.Orcamento = m("1000");
    QCOMPARE(Orcamentos::Grava(db(), QStringLiteral("Orçamentos"), r), QStringLiteral("Adicionou"));
    r.Orcamento = m("1200");
    QCOMPARE(Orcamentos::Grava(db(), QStringLiteral("Orçamentos"), r), QStringLiteral("Alterou"));
    // Both centres' latest rows into February and March.
    QCOMPARE(Orcamentos::CopiaRegistos(db(), QStringLiteral("2030"), {QStringLiteral("02"), QStringLiteral("03")}), 4);
    const QStringList numeros = linhas(admin(), QStringLiteral("SELECT numregisto FROM movcentrocustosorc "
                                                               "WHERE ano = '2030' ORDER BY mes"));
    QCOMPARE(numeros.size(), 5);
    for (const QString &n : numeros)
        QVERIFY(Orcamentos::Elimina(db(), QStringLiteral("Orçamentos"), n.toLongLong(),
                                    Orcamentos::Descricao(QStringLiteral("CC2"), QStringLiteral("2030"), QString())));
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movcentrocustosorc WHERE ano = '2030'")),
             QStringLiteral("0"));
    semRecusas(prompter);
}

void TstFluxosLoginSimples::documentosDefinicoesEErros()
{
    RecordingPrompter prompter;
    QTemporaryDir pasta;
    QFile f(pasta.filePath(QStringLiteral("bilhete.pdf")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 bilhete");
    f.close();
    HistoricoDocumentos::Gravacao g;
    g.opcao = QStringLiteral("Histórico de Documentos");
    g.idProcesso = QStringLiteral("Viagem_0000000009");
    g.data = QStringLiteral("2030-01-02");
    g.assunto = QStringLiteral("Bilhete");
    g.novos = {{f.fileName(), QStringLiteral("2030-01-02"), QStringLiteral("10:00")}};
    HistoricoDocumentos::Grava(g);
    const QList<HistoricoDocumentos::Entrada> entradas = HistoricoDocumentos::LeEntradas(g.idProcesso);
    QCOMPARE(entradas.size(), 1);
    HistoricoDocumentos::EliminaEntrada(entradas[0].NumRegisto, g.idProcesso, entradas[0].SubProcesso);
    QCOMPARE(valor(admin(), QStringLiteral("SELECT (SELECT count(*) FROM movdocumentos) || '|' || "
                                           "(SELECT count(*) FROM movdocumentosbin)")),
             QStringLiteral("0|0"));

    // His own settings, written and written again.
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(m_login, QStringLiteral("frmMovCartoes"), QStringLiteral("Facturado"), true));
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(m_login, QStringLiteral("frmMovCartoes"), QStringLiteral("Facturado"), false));
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM utilconfig_div WHERE utilizador = '%1'").arg(m_login)),
             QStringLiteral("1"));
    Grava_LogGeral(Ligacao::geral(), QStringLiteral("Menu do Zelvani"), QStringLiteral("Entrou"), QStringLiteral("Zelvani"));
    semRecusas(prompter);

    // An error the program reports is kept in the error table, in his name.
    PesquisaTabelas::partilhado().Erros(5, QStringLiteral("Falha de ensaio"), QStringLiteral("Ensaio"),
                                        QStringLiteral("Ensaio"));
    QCOMPARE(valor(admin(), QStringLiteral("SELECT utilizador FROM tabanomalias WHERE anomalia LIKE '%Falha de ensaio%'")),
             m_login);
}

void TstFluxosLoginSimples::partilhadasSoParaLer_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("carimbo da versão") << "UPDATE actualiza SET versao = '999999999999'";
    QTest::newRow("numeração") << "DELETE FROM locker";
    QTest::newRow("cópias") << "UPDATE logsegurancas SET sucesso = 0";
    QTest::newRow("anomalias") << "UPDATE tabanomalias SET anomalia = ''";
}

// The tables whose rows every login shares, or that only grow, take no change from him; he
// reads them all.
void TstFluxosLoginSimples::partilhadasSoParaLer()
{
    QFETCH(QString, sql);
    QSqlQuery q(db());
    QVERIFY(!q.exec(sql));
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("42501"));
    for (const VerbosTabela &v : Esquema::verbos())
        QVERIFY2(q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(v.tabela)), qPrintable(q.lastError().text()));
}

QTEST_MAIN(TstFluxosLoginSimples)
#include "tst_fluxos_login_simples.moc"
