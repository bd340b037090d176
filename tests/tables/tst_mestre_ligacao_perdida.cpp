// A master-table screen whose shared connection went while it stood open (its session ended by
// the administrator, the cheap stand-in for a server restart): the delete's check of the
// record's use and the save each meet the dead connection in their failure branch. The user
// reads one message that the connection came back (never the error box), the reconnection runs
// once, and the same action then works.
#include "apoio_tables.h"
#include "support/main_teste.h"

#include "app/recupera_ligacao.h"
#include "app/registo_ecras.h"
#include "support/recording_prompter.h"
#include "tables/descricao_mestre.h"
#include "tables/ecras_tables.h"

#include <QApplication>
#include <QLineEdit>

using namespace apoio_tables;

namespace {

const QString NomeSu = QStringLiteral("mestre_perdida_su");

QString chamadas(const RecordingPrompter &p)
{
    QStringList r;
    for (const PromptCall &c : p.calls)
        r << c.operation + u'|' + c.titulo + u'|' + c.mensagem;
    return r.join(u'\n');
}

} // namespace

class TstMestreLigacaoPerdida : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void accaoDepoisDaReposicao_data();
    void accaoDepoisDaReposicao();

private:
    QSqlDatabase su() const { return QSqlDatabase::database(NomeSu); }
    std::unique_ptr<TestDatabase> m_bd;
};

void TstMestreLigacaoPerdida::initTestCase()
{
    m_bd = baseDados(QStringLiteral("mestre_perdida"));
    QSqlDatabase s = TestCluster::get().superuserConnection(NomeSu, m_bd->name());
    QVERIFY(s.open());
}

void TstMestreLigacaoPerdida::cleanupTestCase()
{
    QSqlDatabase::database(NomeSu, false).close();
    QSqlDatabase::removeDatabase(NomeSu);
    m_bd.reset();
}

void TstMestreLigacaoPerdida::accaoDepoisDaReposicao_data()
{
    QTest::addColumn<bool>("elimina");
    QTest::newRow("eliminar: o uso do registo") << true;
    QTest::newRow("gravar") << false;
}

void TstMestreLigacaoPerdida::accaoDepoisDaReposicao()
{
    QFETCH(bool, elimina);
    // The login of the shared connection, which the reconnection opens again.
    loginPeer(m_bd->name());
    EstadoLogin::actual().TipoAutenticacao = QStringLiteral("SQL");
    EstadoLogin::actual().UtilizadorActual = TestCluster::get().superuser;
    executa(su(), QStringLiteral("TRUNCATE tabagencias, loggeral"));
    executa(su(), QStringLiteral("INSERT INTO tabagencias (agencia, designacao) VALUES ('00001', 'Lisboa')"));
    RecordingPrompter prompter;
    int reposicoes = 0;
    QList<int> terminou;
    RecuperaLigacao recupera(GanchosRecuperacao{[&reposicoes](bool mostra) { reposicoes += mostra ? 1 : 0; },
                                                [&terminou](int estado) { terminou << estado; }, 10});
    auto f = abre(DescricoesMestres::agencias().form);
    if (!elimina)
        f->caixaDesignacao()->setText(QStringLiteral("Lisboa Centro"));

    const QString pid = valor(QSqlDatabase::database(LigacaoGeral), QStringLiteral("SELECT pg_backend_pid()"));
    QCOMPARE(valor(su(), QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(pid)), QStringLiteral("true"));
    const auto accao = [&] { elimina ? f->Eliminar() : f->Gravar(); };

    accao();
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(chamadas(prompter)));
    QTRY_VERIFY_WITH_TIMEOUT(!recupera.pendente(), 30'000);
    QCOMPARE(chamadas(prompter),
             QStringLiteral("alertInfo|") + RecuperaLigacao::Titulo + u'|' + RecuperaLigacao::TextoReposta);
    QCOMPARE(reposicoes, 1);
    QCOMPARE(valor(su(), QStringLiteral("SELECT designacao FROM tabagencias")), QStringLiteral("Lisboa"));

    // The same press again: it works on the mended connection, with nothing else to read.
    prompter.clear();
    prompter.answers = {1};
    accao();
    QCOMPARE(prompter.operations(), elimina ? QStringList{QStringLiteral("alertYesNo")} : QStringList());
    QCOMPARE(valor(su(), QStringLiteral("SELECT coalesce(max(designacao), '<nenhuma>') FROM tabagencias")),
             elimina ? QStringLiteral("<nenhuma>") : QStringLiteral("Lisboa Centro"));
    QCOMPARE(reposicoes, 1);
    QVERIFY(terminou.isEmpty());
}

ZELVANI_TEST_MAIN(TstMestreLigacaoPerdida)
#include "tst_mestre_ligacao_perdida.moc"
