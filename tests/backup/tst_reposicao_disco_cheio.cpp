// A table restore that meets the server's full disk under a table it fills: the run-time report
// names the cause in Portuguese (the server's own words only as its internal description), the
// backup screen then says nothing was restored, the table keeps its rows (the restore runs in
// one transaction), the archive is left as it was; once space is freed the same archive restores.
#include "apoio_backup.h"
#include "apoio_transferencia.h"
#include "backup/cimport_export_xml.h"
#include "backup/frm_segurancas.h"
#include "services/pesquisa_tabelas.h"
#include "support/disco_servidor_pequeno.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "util/empresa.h"
#include "util/erros_numeros.h"
#include "util/relatorio_erro.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs one test body twice, through the backup screen and then through the XML class, as a bool
// column decides. Each pass writes an archive of 300 agencies, cuts the live table to two altered
// rows, moves it to the small disk and fills that disk, so the first restore must fail and the
// second, after space is freed, must succeed. The archive's SHA-256 digest is taken before the
// failing restore and compared after it; a file that cannot be opened gives an empty digest.
QByteArray resumo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TstReposicaoDiscoCheio : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void discoCheio_data();
    void discoCheio();
};

void TstReposicaoDiscoCheio::initTestCase()
{
    // QSettings() finds its store from these names and the default format, so all three are set
    // before clear(); otherwise a different store would be emptied.
    QCoreApplication::setOrganizationName("ZelvaniTestes");
    QCoreApplication::setApplicationName("tst_reposicao_disco_cheio");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings().clear();
}

void TstReposicaoDiscoCheio::cleanup()
{
    PesquisaTabelas::partilhado().FechaLigacaoErros();
}

void TstReposicaoDiscoCheio::discoCheio_data()
{
    QTest::addColumn<bool>("xml");
    QTest::newRow("table copy, from the backup screen") << false;
    QTest::newRow("XML table copy") << true;
}

void TstReposicaoDiscoCheio::discoCheio()
{
    QFETCH(bool, xml);
    apoio::DiscoServidorPequeno disco(2);
    if (!disco.porque().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no small tablespace here (%1)").arg(disco.porque())));
    const auto bd = apoio_backup::baseDados(QStringLiteral("reposicao_disco_cheio"));
    const QSqlDatabase db = bd->connection();
    const QString login = EstadoLogin::actual().UtilizadorActual;
    DadosEmpresa::actual().EmpresaNome = QStringLiteral("Viagens d'Ouro");
    bd->exec(QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('%1')").arg(login));
    // More agencies in the archive than one block of the table holds.
    bd->exec("INSERT INTO tabagencias (agencia, designacao, observacoes) SELECT lpad(g::text, 5, '0'), "
             "'Agência ' || g, repeat('nota ', 20) FROM generate_series(1, 300) g");
    QTemporaryDir pasta;
    // The screen is given only the folder, so this path has to match the file name it builds
    // itself; the XML branch passes the path explicitly.
    const QString zip = pasta.filePath(QStringLiteral("Exporta") + bd->name() + QStringLiteral(".zip"));
    if (xml) {
        CImportExportXML copia;
        apoio_backup::configura(copia, zip, QString());
        QVERIFY(copia.ExportDataXML(false, QString()).feito);
    } else {
        RecordingPrompter prompter;
        frmSegurancas copia;
        copia.Carrega();
        copia.setPasta(pasta.path());
        copia.cmdExecutar_Click();
        QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Exportação terminada!"));
    }
    const QByteArray arquivo = resumo(zip);
    // Two failed reads would both give an empty digest and compare equal later, so an empty one is
    // refused here.
    QVERIFY(!arquivo.isEmpty());

    // Today's two agencies, in one block on the small disk, then the disk filled.
    bd->exec("DELETE FROM tabagencias WHERE agencia > '00002'");
    // The new names differ from the archived ones ('Hoje 00001' against 'Agência 1'), so rows put
    // back by a failed restore would show in the comparison.
    bd->exec("UPDATE tabagencias SET designacao = 'Hoje ' || agencia");
    // Rewrites the table without the space of the 298 deleted rows, which the restore could
    // otherwise reuse without asking the full disk for more.
    bd->exec("VACUUM FULL tabagencias");
    QCOMPARE(disco.recebe(db, {QStringLiteral("tabagencias")}), QString());
    QCOMPARE(disco.enche(db), QString());
    const QStringList antes = apoio_backup::conteudo(db, QStringLiteral("tabagencias"));
    QCOMPARE(antes.size(), 2);

    // Makes one restore attempt and tells whether it succeeded: the XML class returns a flag,
    // while the screen is judged by the exact text of its last message.
    const auto repoe = [&](RecordingPrompter &prompter) {
        if (xml) {
            CImportExportXML x;
            apoio_backup::configura(x, zip, QString());
            return x.ImportDataXML(true).feito;
        }
        prompter.answers = {1, 1};
        frmSegurancas f;
        f.Carrega();
        f.setPasta(pasta.path());
        f.optReposicao()->setChecked(true);
        f.pedeAutorizacao = [login](const QString &, const QColor &) {
            return std::optional<AutorizacaoRestauro>(AutorizacaoRestauro{login, login, ""});
        };
        f.confirmaEmpresa = [](const QString &, const QString &) { return true; };
        f.cmdExecutar_Click();
        return prompter.calls.last().mensagem == u"Importação Terminada!";
    };
    {
        RecordingPrompter prompter;
        QVERIFY(!repoe(prompter));
        // Other prompts are recorded too, so only the error alerts are kept; exactly one is
        // expected.
        const QList<PromptCall> erros = [&] {
            QList<PromptCall> r;
            for (const PromptCall &c : std::as_const(prompter.calls))
                if (c.operation == u"alertError")
                    r << c;
            return r;
        }();
        QCOMPARE(erros.size(), 1);
        apoio_backup::verificaDiscoCheio(erros.first());
        // A failed check inside the helper returns only from the helper, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        if (!xml) {
            QCOMPARE(prompter.calls.last().mensagem,
                     QStringLiteral("A reposição não se efectuou: nenhuma tabela foi reposta e os dados ficaram como "
                                    "estavam."));
            // The backups' log records a restore that failed.
            QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT accao, sucesso FROM logsegurancas ORDER BY numregisto DESC "
                                                      "LIMIT 1")),
                     QStringList{QStringLiteral("2|0")});
        }
    }
    QCOMPARE(apoio_backup::conteudo(db, QStringLiteral("tabagencias")), antes);
    QCOMPARE(resumo(zip), arquivo);

    // Space freed: the same archive restores.
    QCOMPARE(disco.esvazia(db), QString());
    {
        RecordingPrompter prompter;
        QVERIFY(repoe(prompter));
    }
    // The minimum is by text: 'Agência 1' sorts before 'Agência 10'. The count of 300 shows that
    // neither of the two altered rows was left beside the restored ones.
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT count(*), min(designacao), max(agencia) FROM tabagencias")),
             QStringList{QStringLiteral("300|Agência 1|00300")});
}

ZELVANI_TEST_MAIN(TstReposicaoDiscoCheio)
#include "tst_reposicao_disco_cheio.moc"
