// The whole copy and restore of a company whose tables hold numbers a client typed before their
// CHECKs: a record number the restore would refuse stops the copy at once; one at the bound, or a
// NaN amount of an older archive, restores.
#include "apoio_backup.h"
#include "apoio_completa.h"
#include "app/adatabase.h"
#include "backup/frm_segurancas.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "util/empresa.h"
#include "util/esquema.h"

#include <QFile>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QSqlDatabase postgres()
{
    QSqlDatabase db = QSqlDatabase::contains("su_numeros") ? QSqlDatabase::database("su_numeros", false)
                                                           : TestCluster::get().superuserConnection("su_numeros", "postgres");
    if (!db.isOpen() && !db.open())
        qFatal("postgres");
    return db;
}

QStringList tabelas(const QSqlDatabase &db)
{
    QStringList r;
    for (const char *t : {"TabAgencias", "MovViagens", "TabUtilizadores"})
        r << apoio_backup::conteudo(db, QString::fromLatin1(t));
    return r;
}

} // namespace

class TstEmpresaCompletaNumeros : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void copiaComNumeroAcima();
    void reposicaoComNumeroNoLimite();
    void reposicaoComNanAntigo();

private:
    void copiaCompleta();
    frmSegurancas *novaReposicao(RecordingPrompter &p, QList<int> respostas);

    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<QTemporaryDir> m_destino;
    std::unique_ptr<frmSegurancas> m_ecra;
    QString m_nome;
};

void TstEmpresaCompletaNumeros::initTestCase()
{
    QCoreApplication::setOrganizationName("ZelvaniTestes");
    QCoreApplication::setApplicationName("tst_empresa_completa_numeros");
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

void TstEmpresaCompletaNumeros::init()
{
    m_bd = apoio_backup::baseDados("completa_numeros");
    // The archive's dump must be named as the product: the database takes its name.
    m_nome = "zelvani_" + m_bd->name();
    apoio_completa::empresa(m_bd->name(), m_nome, postgres(), true);
    m_destino = std::make_unique<QTemporaryDir>();
}

void TstEmpresaCompletaNumeros::cleanup()
{
    m_ecra.reset();
    QSqlDatabase::database(LigacaoGeral, false).close();
    for (const QString &n : apoio::linhas(postgres(), QStringLiteral("SELECT datname FROM pg_database WHERE "
                                                                     "starts_with(datname, '%1')")
                                                          .arg(m_nome)))
        QSqlQuery(postgres()).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(n));
    m_bd.reset();
}

void TstEmpresaCompletaNumeros::copiaCompleta()
{
    RecordingPrompter prompter;
    frmSegurancas f;
    f.Carrega();
    f.setPasta(m_destino->path());
    f.optCompleta()->setChecked(true);
    f.cmdExecutar_Click();
    QCOMPARE(prompter.operations(), QStringList{"alertYesNo"});
}

frmSegurancas *TstEmpresaCompletaNumeros::novaReposicao(RecordingPrompter &p, QList<int> respostas)
{
    p.answers = respostas;
    m_ecra = std::make_unique<frmSegurancas>();
    m_ecra->Carrega();
    m_ecra->setPasta(m_destino->path());
    m_ecra->optReposicao()->setChecked(true);
    m_ecra->optCompleta()->setChecked(true);
    const QString login = EstadoLogin::actual().UtilizadorActual;
    m_ecra->pedeAutorizacao = [login](const QString &, const QColor &) {
        return std::optional<AutorizacaoRestauro>(AutorizacaoRestauro{login, login, ""});
    };
    m_ecra->confirmaEmpresa = [](const QString &, const QString &) { return true; };
    return m_ecra.get();
}

// A log row numbered above what the restore takes, planted before its table had the CHECK: the
// new version's pass completes and says so; the whole copy is refused at once, naming the table
// and the row, never reported as made; once the server's administrator removes the row, the copy
// is made (its table's CHECK still not validated) and restores.
void TstEmpresaCompletaNumeros::copiaComNumeroAcima()
{
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    QSqlQuery q(g);
    QVERIFY(q.exec("ALTER TABLE tabanomalias DROP CONSTRAINT tabanomalias_numregisto_limite"));
    QVERIFY(q.exec("INSERT INTO tabanomalias (numregisto, opcao) VALUES (9223372036854775807, 'Plantada')"));
    const ADataBase::ResultadoEstrutura passagem = ADataBase::ActualizaEstrutura(Ligacao::geral(), true);
    QCOMPARE(int(passagem.estado), int(ADataBase::EstadoEstrutura::Feita));
    QVERIFY2(passagem.aviso.startsWith("A tabela TabAnomalias tem o registo número 9223372036854775807,"),
             qPrintable(passagem.aviso));

    {
        RecordingPrompter prompter;
        frmSegurancas f;
        f.Carrega();
        f.setPasta(m_destino->path());
        f.optCompleta()->setChecked(true);
        f.cmdExecutar_Click();
        QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertInfo"}));
        QCOMPARE(prompter.calls.last().mensagem,
                 QStringLiteral("A cópia de segurança completa não foi feita porque a tabela TabAnomalias tem o registo "
                                "número 9223372036854775807, acima do maior número que a reposição aceita "
                                "(4611686018427387903), e a cópia não poderia ser reposta: o administrador do servidor "
                                "de base de dados deve apagar esse registo ou dar-lhe um número menor; a cópia anterior "
                                "no destino foi mantida."));
    }
    QVERIFY(!QFile::exists(m_destino->filePath("ExportMDF" + m_nome + ".zip")));
    QCOMPARE(apoio::linhas(g, "SELECT accao, sucesso FROM logsegurancas"), QStringList{"1|0"});

    QVERIFY(q.exec("DELETE FROM tabanomalias WHERE opcao = 'Plantada'"));
    QCOMPARE(apoio::linhas(g, "SELECT convalidated FROM pg_constraint WHERE conname = 'tabanomalias_numregisto_limite'"),
             QStringList{"false"});
    copiaCompleta();
    const QStringList antes = tabelas(g);
    QVERIFY(q.exec("UPDATE tabagencias SET designacao = 'mudou'"));
    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1})));
    QVERIFY2(!prompter.operations().contains("alertError"), qPrintable(prompter.calls.last().errorDescription));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Importação Completa!"));
    g = QSqlDatabase::database(LigacaoGeral, false);
    QCOMPARE(tabelas(g), antes);
    QCOMPARE(apoio::linhas(g, "SELECT convalidated FROM pg_constraint WHERE conname = 'tabanomalias_numregisto_limite'"),
             QStringList{"true"});
}

// A copies' log row a client typed with the highest number the CHECK lets in: the copy is made
// and restores, and the restored log still takes its new lines (the restore's own among them).
void TstEmpresaCompletaNumeros::reposicaoComNumeroNoLimite()
{
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    QVERIFY(QSqlQuery(g).exec(QStringLiteral("INSERT INTO logsegurancas (numregisto, accao, sucesso) VALUES (%1, 9, 1)")
                                  .arg(Esquema::MaiorNumeroRegisto)));
    copiaCompleta();
    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1})));
    QVERIFY2(!prompter.operations().contains("alertError"), qPrintable(prompter.calls.last().errorDescription));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Importação Completa!"));
    g = QSqlDatabase::database(LigacaoGeral, false);
    QCOMPARE(apoio::linhas(g, "SELECT accao, sucesso FROM logsegurancas ORDER BY numregisto"),
             QStringList({"2|1", "1|1", "9|1"}));
}

// An archive made before the amounts had their CHECK, with a NaN centre row: restored as 0, and
// the budget row sums right.
void TstEmpresaCompletaNumeros::reposicaoComNanAntigo()
{
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    QSqlQuery q(g);
    QVERIFY(q.exec("ALTER TABLE movviagens_ccustos DROP CONSTRAINT movviagens_ccustos_valor_numero"));
    QVERIFY(q.exec("ALTER TABLE movcentrocustosorc DROP CONSTRAINT movcentrocustosorc_executado_numero"));
    QVERIFY(q.exec("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) VALUES ('CC1', '2024', '03', 100)"));
    QVERIFY(q.exec("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) VALUES "
                   "('P1', 'CC1', '2024', '03', 10), ('P2', 'CC1', '2024', '03', 'NaN')"));
    const QString orcamento = QStringLiteral("SELECT orcamento || '|' || executado FROM movcentrocustosorc");
    QCOMPARE(apoio::linhas(g, orcamento), QStringList{"100.0000|NaN"});
    copiaCompleta();

    RecordingPrompter prompter;
    QVERIFY(apoio_completa::executa(*novaReposicao(prompter, {1, 1, 1})));
    QVERIFY2(!prompter.operations().contains("alertError"), qPrintable(prompter.calls.last().errorDescription));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Importação Completa!"));
    g = QSqlDatabase::database(LigacaoGeral, false);
    QCOMPARE(apoio::linhas(g, "SELECT idprocesso || '|' || valor FROM movviagens_ccustos ORDER BY idprocesso"),
             (QStringList{"P1|10.0000", "P2|0.0000"}));
    QCOMPARE(apoio::linhas(g, orcamento), QStringList{"100.0000|10.0000"});
}

ZELVANI_TEST_MAIN(TstEmpresaCompletaNumeros)
#include "tst_empresa_completa_numeros.moc"
