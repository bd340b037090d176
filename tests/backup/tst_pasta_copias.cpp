// Where the backup screen keeps copies, on a home of the test's own: with nothing remembered it
// proposes a folder of its own among the user's documents (made when missing), never the
// program's folder, and a copy goes there; a folder no file can be written in is named in a
// plain message before anything runs.
#include "apoio_backup.h"
#include "backup/frm_segurancas.h"
#include "support/casa_temporaria.h"
#include "support/main_teste.h"
#include "support/pasta_so_leitura.h"
#include "support/recording_prompter.h"
#include "util/empresa.h"

#include <QSettings>
#include <QtTest>

class TstPastaCopias : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void propostaNosDocumentos();
    void pastaSoLeitura();

private:
    std::unique_ptr<TestDatabase> m_bd;
};

void TstPastaCopias::initTestCase()
{
    QCoreApplication::setOrganizationName("ZelvaniTestes");
    QCoreApplication::setApplicationName("tst_pasta_copias");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    m_bd = apoio_backup::baseDados("pastacopias");
    DadosEmpresa::actual().EmpresaNome = "Viagens d'Ouro";
    m_bd->exec("INSERT INTO tabagencias (agencia, designacao) VALUES ('A1', 'Primeira')");
}

void TstPastaCopias::init() { QSettings().clear(); }

void TstPastaCopias::propostaNosDocumentos()
{
    CasaTemporaria casa;
    const QString copias = casa.filePath(QStringLiteral("Documents/Zelvani/Cópias de Segurança"));
    RecordingPrompter prompter;
    frmSegurancas f;
    f.Carrega();
    QCOMPARE(f.pasta(), copias);
    QVERIFY(QFileInfo(copias).isDir());
    f.cmdExecutar_Click();
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertInfo"}));
    QCOMPARE(prompter.calls[1].mensagem, QStringLiteral("Exportação terminada!"));
    QVERIFY(QFileInfo(copias + "/Exporta" + EstadoLogin::actual().BaseDadosActual + ".zip").size() > 0);
    QCOMPARE(QSettings().value("frmSegurancas/dirLocal").toString(), copias);
}

void TstPastaCopias::pastaSoLeitura()
{
    PastaSoLeitura pasta;
    if (!pasta.pronta())
        QSKIP("no read-only folder can be made here");
    const QStringList registos = apoio::linhas(m_bd->connection(), "SELECT count(*) FROM logsegurancas");
    RecordingPrompter prompter;
    frmSegurancas f;
    f.Carrega();
    f.setPasta(pasta.path());
    f.cmdExecutar_Click();
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertInfo"}));
    const PromptCall &aviso = prompter.calls[1];
    QCOMPARE(aviso.titulo, f.windowTitle());
    QVERIFY2(aviso.mensagem.startsWith(QStringLiteral("Não é possível gravar na pasta \"%1\": ").arg(pasta.path())),
             qPrintable(aviso.mensagem));
    QCOMPARE(aviso.icon, 2);
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT count(*) FROM logsegurancas"), registos); // nothing ran
    QVERIFY(!QSettings().contains("frmSegurancas/dirLocal"));
    QVERIFY(!f.EmExecucao());
}

ZELVANI_TEST_MAIN(TstPastaCopias)
#include "tst_pasta_copias.moc"
