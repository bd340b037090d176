// The general-parameters screen on a database built by the schema pass: every column both
// ways, the certificate kept in the row under its stored name, scrambled passwords and the
// ones the scramble cannot store, a certificate that cannot be read, the company's name for
// the unrestricted logins only, and the globals a save refreshes.
#include "apoio_shell.h"
#include "seletor_ficheiro_gravador.h"
#include "support/main_teste.h"

#include "app/registo_ecras.h"
#include "controls/inteiro.h"
#include "shell/frm_param_geral.h"
#include "app/param_geral_dados.h"
#include "services/bloqueios.h"
#include "services/ligacao.h"
#include "support/ponteiro_na_espera.h"
#include "support/recording_prompter.h"
#include "util/registo_alterado.h"
#include "util/ediv.h"
#include "util/empresa.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Looks a widget up by type and object name. The type is part of the match: a QPlainTextEdit,
// QCheckBox or Inteiro is not found with the default QLineEdit. A missing name ends the program,
// so the result is never null and the tests use it unchecked.
template <typename T = QLineEdit>
T *campo(const QWidget &f, const char *nome)
{
    T *w = f.findChild<T *>(QLatin1String(nome));
    if (!w)
        qFatal("no %s", nome);
    return w;
}

// Every stored column of the row but the identity, as text.
QString linha(const QSqlDatabase &db)
{
    // The order of the columns is the order of the list expected by idaEVoltaDeTodosOsCampos, so a
    // column added here needs its value there at the same place. The certificate's bytes go
    // through encode() to be compared as hexadecimal text.
    return apoio::valor(db, QStringLiteral(
        "SELECT empresa_designacao, empresa_morada, empresa_localidade, empresa_codpostal, empresa_contribuinte, "
        "empresa_contactos, email_assunto, email_corpomensagem, email_smtpserver, email_smtplogin, email_smtpfrom, "
        "email_smtpto, email_smtppassword, email_receberecibo, email_recibo, email_certificapdf, "
        "encode(email_ficheirocertificado, 'hex'), email_ficheirocertificadonome, email_ficheirocertificadodata, "
        "email_certificadopassword, email_certificadorazao, email_certificadolocalidade, email_ssl, email_port "
        "FROM paramgeral ORDER BY numregisto"));
}

// Writes the file and sets its modification date, from which the certificate's stored name and
// date come: 15 March 2011 gives "Empresa_2011_03_15.pfx" and "2011_03_15". It ends the program on
// failure because QVERIFY can only return from a void function.
QString ficheiroDatado(const QTemporaryDir &pasta, const QString &nome, const QByteArray &bytes, QDate data)
{
    const QString caminho = pasta.filePath(nome);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(caminho));
    f.close();
    // The date after the last write, or closing would change it again.
    if (!f.open(QIODevice::ReadOnly) || !f.setFileTime(QDateTime(data, QTime(12, 0)), QFileDevice::FileModificationTime))
        qFatal("cannot date %s", qPrintable(caminho));
    return caminho;
}

} // namespace

// The test functions share one database and one folder. What one of them leaves in the row, the
// login or the company's globals is undone by init() before the next, so they don't depend on
// their order.
class TstParamGeral : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void nomeDoCertificado_data();
    void nomeDoCertificado();
    void idaEVoltaDeTodosOsCampos();
    void semLinhaAbreVazioEGravaUma();
    void reciboSoQuandoMarcado();
    void certificadoGuardadoAteOutroSerEscolhido();
    void certificadoIlegivelNadaGrava();
    void passwordQueNaoSePodeGuardar_data();
    void passwordQueNaoSePodeGuardar();
    void empresaSoParaSupervisor_data();
    void empresaSoParaSupervisor();
    void escolhaDoCertificado();
    void camposEscondidosSobrevivem();
    void inventarioNaoLe();
    void paginaDaFocoAoPrimeiroCampo();
    void gravacaoDesactualizadaRecusada();
    void esperaComPonteiroOcupado();

private:
    QSqlDatabase bd() const { return m_bd->connection(); }
    // Building the screen and loading it are two steps, and the load looks at the login and the
    // row. A test therefore sets both before calling this. The screen comes back loaded but not
    // shown.
    std::unique_ptr<frmParamGeral> abre() const
    {
        auto f = std::make_unique<frmParamGeral>();
        f->Carrega();
        return f;
    }
    // Released in cleanupTestCase, not left to the destruction of the test object.
    std::unique_ptr<TestDatabase> m_bd;
    // Lives as long as the test object, so file names must not clash between tests: Empresa.PFX
    // and cert.pfx are written here, desapareceu.pfx is deliberately not.
    QTemporaryDir m_pasta;
};

void TstParamGeral::initTestCase()
{
    QVERIFY(m_pasta.isValid());
    m_bd = apoio_shell::baseDados(QStringLiteral("paramgeral"), QStringLiteral("ana"));
}

void TstParamGeral::cleanupTestCase() { m_bd.reset(); }

// Runs before each test function and before each data row. The login goes back to "ana" because
// empresaSoParaSupervisor changes it, and the globals are emptied so that a value found there
// after a save was put there by that test.
void TstParamGeral::init()
{
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("ana");
    m_bd->exec(QStringLiteral("DELETE FROM paramgeral"));
    // One row with only the name given. The tests count on the tax number and the address reading
    // back as "<null>" until something is saved.
    m_bd->exec(QStringLiteral("INSERT INTO paramgeral (empresa_designacao) VALUES ('Não definida')"));
    DadosEmpresa::actual() = DadosEmpresa();
}

// Each row is a path and the name it must be stored under, for a file dated 15 March 2011.
void TstParamGeral::nomeDoCertificado_data()
{
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("upper-case extension") << "/tmp/Cert/Empresa.PFX" << "Empresa_2011_03_15.pfx";
    // Both endings go before the date is added, not just the last one.
    QTest::newRow("twice") << "/tmp/cert.pfx.pfx" << "cert_2011_03_15.pfx";
    // The extension is removed wherever it stands and in any case: "a.Pfx.b.pfx" loses ".Pfx" and
    // ".pfx", which leaves "a.b".
    QTest::newRow("in the middle") << "a.Pfx.b.pfx" << "a.b_2011_03_15.pfx";
    // A backslash separates folders too, whatever system the program runs on.
    QTest::newRow("Windows path") << "C:\\Cert\\Empresa.pfx" << "Empresa_2011_03_15.pfx";
    QTest::newRow("no extension") << "/x/chave" << "chave_2011_03_15.pfx";
    // The base name is cut, not the date or the extension: "_2011_03_15.pfx" takes 15 characters,
    // so 85 of the 90 letters stay and the total is exactly 100.
    QTest::newRow("long name") << QString(u'n').repeated(90) + QStringLiteral(".pfx")
                               << QString(u'n').repeated(85) + QStringLiteral("_2011_03_15.pfx");
}

void TstParamGeral::nomeDoCertificado()
{
    QFETCH(QString, caminho);
    QFETCH(QString, esperado);
    // One minute before midnight: the slightest shift forward in time would turn the 15 into a 16.
    const QString nome = ParamGeral::nomeCertificado(caminho, QDateTime(QDate(2011, 3, 15), QTime(23, 59)));
    QCOMPARE(nome, esperado);
    QVERIFY(nome.size() <= 100);
}

void TstParamGeral::idaEVoltaDeTodosOsCampos()
{
    RecordingPrompter prompter;
    // The length is given with the bytes, and they come back from the row as "5046580102": P, F,
    // X, then 1 and 2.
    const QString caminho = ficheiroDatado(m_pasta, QStringLiteral("Empresa.PFX"), QByteArray("PFX\x01\x02", 5),
                                           QDate(2011, 3, 15));
    // Answers in place of the file dialog. Each opening takes the next queued answer, and with
    // none left it counts as cancelled, as escolhaDoCertificado shows.
    SeletorFicheiroGravador seletor;
    seletor.answers << caminho;
    {
        auto f = abre();
        QCOMPARE(campo(*f, "txtEmpresa_Designacao")->text(), QStringLiteral("Não definida"));
        // "ana" is not one of the unrestricted logins, so the name and the tax number are closed
        // to her. That is why neither is among the texts filled in below and the row keeps "Não
        // definida" and "<null>".
        QVERIFY(!campo(*f, "txtEmpresa_Designacao")->isEnabled());
        QVERIFY(!campo(*f, "txtEmpresa_Contribuinte")->isEnabled());
        // The texts carry accents, an apostrophe, a slash and an ampersand on purpose: they must
        // pass unchanged through the statement and, for the two passwords, through the scramble
        // and back.
        const struct {
            const char *nome;
            const char *texto;
        } textos[] = {
            {"txtEmpresa_Morada", "Rua Direita, 1"}, {"txtEmpresa_Localidade", "Évora"},
            {"txtEmpresa_CodPostal", "7000-001"}, {"txtEmpresa_Contactos", "266 000 000"},
            {"txtEMail_SMTPServer", "smtp.exemplo.pt"}, {"txtEMail_SMTPLogin", "envios"},
            {"txtEMail_SMTPPassword", "Pa'ss/ção_o"}, {"txtEMail_From", "viagens@exemplo.pt"},
            {"txtEMail_To", "destino@exemplo.pt"}, {"txtEMail_Assunto", "Listagem"},
            {"txtEMail_Recibo", "recibos@exemplo.pt"}, {"txtEMail_CertificadoPassword", "segredo&1"},
            {"txtEMail_CertificadoRazao", "Aprovação"}, {"txtEMail_CertificadoLocalidade", "Lisboa"},
        };
        for (const auto &t : textos)
            campo(*f, t.nome)->setText(QString::fromUtf8(t.texto));
        campo<QPlainTextEdit>(*f, "txtEMail_CorpoMensagem")->setPlainText(QStringLiteral("Linha 1\nLinha 2"));
        campo<Inteiro>(*f, "eintEmail_Port")->setValor(587);
        campo<QCheckBox>(*f, "chkEmail_SSL")->setChecked(true);
        // Ticked so that the receipt address is stored; reciboSoQuandoMarcado covers the other
        // case.
        campo<QCheckBox>(*f, "chkEMail_RecebeRecibo")->setChecked(true);
        // Without this tick the save would leave all the certificate's columns as they were,
        // whatever the fields hold.
        campo<QCheckBox>(*f, "chkEMail_CertificaPDF")->setChecked(true);
        campo<QPushButton>(*f, "cmdFicheiroTXT")->click();
        QCOMPARE(campo(*f, "txtEMail_CaminhoCertificado")->text(), caminho);
        campo<QPushButton>(*f, "cmdGravar")->click();
    }
    // A save that succeeds says nothing.
    QVERIFY(prompter.calls.isEmpty());
    // In the column order of linha(). The passwords are expected as EDiv::Encrypt gives them, so
    // plain text in the row would fail here.
    const QStringList esperado = {
        QStringLiteral("Não definida"), QStringLiteral("Rua Direita, 1"), QStringLiteral("Évora"),
        QStringLiteral("7000-001"), QStringLiteral("<null>"), QStringLiteral("266 000 000"),
        QStringLiteral("Listagem"), QStringLiteral("Linha 1\nLinha 2"), QStringLiteral("smtp.exemplo.pt"),
        QStringLiteral("envios"), QStringLiteral("viagens@exemplo.pt"), QStringLiteral("destino@exemplo.pt"),
        EDiv::Encrypt(QStringLiteral("Pa'ss/ção_o")), QStringLiteral("1"), QStringLiteral("recibos@exemplo.pt"),
        QStringLiteral("1"), QStringLiteral("5046580102"), QStringLiteral("Empresa_2011_03_15.pfx"),
        QStringLiteral("2011_03_15"), EDiv::Encrypt(QStringLiteral("segredo&1")), QStringLiteral("Aprovação"),
        QStringLiteral("Lisboa"), QStringLiteral("1"), QStringLiteral("587"),
    };
    QCOMPARE(linha(bd()), esperado.join(u'|'));
    // init() emptied the globals and the row held no such port when the screen loaded, so 587 can
    // only have come from the save.
    QCOMPARE(DadosEmpresa::actual().EmailPorta, qint16(587));
    QVERIFY(DadosEmpresa::actual().EmailSSL);

    // Back on screen: the passwords readable again, the path never stored.
    auto f = abre();
    QCOMPARE(campo(*f, "txtEMail_SMTPPassword")->text(), QStringLiteral("Pa'ss/ção_o"));
    QCOMPARE(campo(*f, "txtEMail_CertificadoPassword")->text(), QStringLiteral("segredo&1"));
    QCOMPARE(campo(*f, "txtEmpresa_Localidade")->text(), QStringLiteral("Évora"));
    QCOMPARE(campo(*f, "txtEMail_To")->text(), QStringLiteral("destino@exemplo.pt"));
    QCOMPARE(campo<QPlainTextEdit>(*f, "txtEMail_CorpoMensagem")->toPlainText(), QStringLiteral("Linha 1\nLinha 2"));
    QCOMPARE(campo<Inteiro>(*f, "eintEmail_Port")->valor(), 587);
    QVERIFY(campo<QCheckBox>(*f, "chkEmail_SSL")->isChecked());
    QVERIFY(campo<QCheckBox>(*f, "chkEMail_RecebeRecibo")->isChecked());
    QVERIFY(campo<QCheckBox>(*f, "chkEMail_CertificaPDF")->isChecked());
    QCOMPARE(campo(*f, "txtEMail_CaminhoCertificado")->text(), QString());
    // The upper limit keeps the port within the qint16 of DadosEmpresa, which ends at 32767.
    QCOMPARE(campo<Inteiro>(*f, "eintEmail_Port")->Maximo(), 32000);
    QCOMPARE(campo<Inteiro>(*f, "eintEmail_Port")->Minimo(), 0);
}

void TstParamGeral::semLinhaAbreVazioEGravaUma()
{
    // Removes the row init() has just put in: the load must cope with an empty table.
    m_bd->exec(QStringLiteral("DELETE FROM paramgeral"));
    auto f = abre();
    QCOMPARE(campo(*f, "txtEmpresa_Designacao")->text(), QString());
    QVERIFY(!campo<QCheckBox>(*f, "chkEmail_SSL")->isChecked());
    campo(*f, "txtEmpresa_Morada")->setText(QStringLiteral("Nova"));
    f->Gravar();
    f->Gravar(); // a second press rewrites the same row
    // The comparison is with a list of one element, so a second inserted row would fail it. The
    // name stays null because "ana" may not write it, while the unticked box is stored as 0.
    QCOMPARE(apoio::linhas(bd(), QStringLiteral("SELECT empresa_designacao, empresa_morada, email_certificapdf "
                                                "FROM paramgeral")),
             QStringList{QStringLiteral("<null>|Nova|0")});
}

// With the box unticked neither the stored address nor the typed one survives. The column ends as
// an empty text, not null, which would read "0|<null>".
void TstParamGeral::reciboSoQuandoMarcado()
{
    m_bd->exec(QStringLiteral("UPDATE paramgeral SET email_recibo = 'antigo@x.pt', email_receberecibo = 1"));
    auto f = abre();
    campo<QCheckBox>(*f, "chkEMail_RecebeRecibo")->setChecked(false);
    campo(*f, "txtEMail_Recibo")->setText(QStringLiteral("novo@x.pt"));
    f->Gravar();
    QCOMPARE(apoio::valor(bd(), QStringLiteral("SELECT email_receberecibo, email_recibo FROM paramgeral")),
             QStringLiteral("0|"));
}

void TstParamGeral::certificadoGuardadoAteOutroSerEscolhido()
{
    RecordingPrompter prompter;
    SeletorFicheiroGravador seletor;
    seletor.answers << ficheiroDatado(m_pasta, QStringLiteral("cert.pfx"), "um", QDate(2020, 1, 2));
    // The flag comes first so that the rest can be compared as one piece: the same text must
    // follow the 1, the 0 and the 1 again.
    const QString certificado = QStringLiteral("SELECT email_certificapdf, encode(email_ficheirocertificado, 'hex'), "
                                               "email_ficheirocertificadonome, email_ficheirocertificadodata, "
                                               "email_certificadopassword, email_certificadorazao, "
                                               "email_certificadolocalidade FROM paramgeral");
    {
        auto f = abre();
        campo<QCheckBox>(*f, "chkEMail_CertificaPDF")->setChecked(true);
        campo(*f, "txtEMail_CertificadoPassword")->setText(QStringLiteral("pw"));
        campo(*f, "txtEMail_CertificadoRazao")->setText(QStringLiteral("Razão"));
        campo(*f, "txtEMail_CertificadoLocalidade")->setText(QStringLiteral("Porto"));
        f->EscolheCertificado();
        f->Gravar();
    }
    // "756d" is the file's content, "um", in hexadecimal.
    const QString guardado = QStringLiteral("|756d|cert_2020_01_02.pfx|2020_01_02|") + EDiv::Encrypt(QStringLiteral("pw")) +
                             QStringLiteral("|Razão|Porto");
    QCOMPARE(apoio::valor(bd(), certificado), u'1' + guardado);
    {
        // Unticked: only the flag changes, whatever the fields hold.
        auto f = abre();
        campo<QCheckBox>(*f, "chkEMail_CertificaPDF")->setChecked(false);
        campo(*f, "txtEMail_CertificadoPassword")->setText(QStringLiteral("outra"));
        campo(*f, "txtEMail_CertificadoRazao")->setText(QStringLiteral("Outra"));
        f->Gravar();
    }
    QCOMPARE(apoio::valor(bd(), certificado), u'0' + guardado);
    {
        // Ticked again without a new file: the same certificate.
        auto f = abre();
        // The path field is empty on a newly opened screen, so this save has no file to read and
        // must leave the stored bytes, name and date alone.
        campo<QCheckBox>(*f, "chkEMail_CertificaPDF")->setChecked(true);
        f->Gravar();
    }
    QCOMPARE(apoio::valor(bd(), certificado), u'1' + guardado);
    QVERIFY(prompter.calls.isEmpty());
}

// The file is never created. Choosing it raises no complaint; the save is what reads it and fails,
// and the address typed along with it must not reach the row either.
void TstParamGeral::certificadoIlegivelNadaGrava()
{
    RecordingPrompter prompter;
    SeletorFicheiroGravador seletor;
    const QString caminho = m_pasta.filePath(QStringLiteral("desapareceu.pfx"));
    seletor.answers << caminho;
    const QString antes = linha(bd());
    auto f = abre();
    campo(*f, "txtEmpresa_Morada")->setText(QStringLiteral("Não gravada"));
    campo<QCheckBox>(*f, "chkEMail_CertificaPDF")->setChecked(true);
    campo(*f, "txtEMail_CertificadoPassword")->setText(QStringLiteral("nova"));
    f->EscolheCertificado();
    f->Gravar();
    QCOMPARE(linha(bd()), antes);
    // One message in all, titled by the save and naming the path.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Parâmetros Gerais -> Gravar"));
    QCOMPARE(prompter.calls[0].icon, 3);
    QVERIFY(prompter.calls[0].mensagem.contains(caminho));
}

// The last column is the character the message must quote. In "abcł" the first three letters pass.
// In the certificate's case the euro sign passes and the emoji is refused; it takes two UTF-16
// units, so the message must quote both and not half of it.
void TstParamGeral::passwordQueNaoSePodeGuardar_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("recusado");
    QTest::newRow("outside the code page") << "txtEMail_SMTPPassword" << QStringLiteral("abcł") << QStringLiteral("ł");
    QTest::newRow("scrambles to NUL") << "txtEMail_SMTPPassword" << QStringLiteral("ÿ") << QStringLiteral("ÿ");
    QTest::newRow("certificate's") << "txtEMail_CertificadoPassword" << QStringLiteral("x€\U0001F600")
                                   << QStringLiteral("\U0001F600");
}

void TstParamGeral::passwordQueNaoSePodeGuardar()
{
    QFETCH(QString, nome);
    QFETCH(QString, password);
    QFETCH(QString, recusado);
    RecordingPrompter prompter;
    const QString antes = linha(bd());
    auto f = abre();
    // The certificate's password is only stored with this ticked, so the third case depends on it.
    campo<QCheckBox>(*f, "chkEMail_CertificaPDF")->setChecked(true);
    campo(*f, "txtEmpresa_Morada")->setText(QStringLiteral("Não gravada"));
    campo(*f, qPrintable(nome))->setText(password);
    f->Gravar();
    // The password is checked before anything is written: the address typed above is not saved
    // either.
    QCOMPARE(linha(bd()), antes);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Parâmetros Gerais"));
    QCOMPARE(prompter.calls[0].mensagem,
             QStringLiteral("A password não pode conter o carácter \"") + recusado + QStringLiteral("\"."));
    // Page 1 holds the e-mail data, and a refusal must leave it in front.
    QCOMPARE(f->tabPagina()->currentIndex(), 1);
}

void TstParamGeral::empresaSoParaSupervisor_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("grava");
    QTest::newRow("SUPERVISOR") << "SUPERVISOR" << true;
    QTest::newRow("sa") << "sa" << true;
    QTest::newRow("ana") << "ana" << false;
}

void TstParamGeral::empresaSoParaSupervisor()
{
    QFETCH(QString, login);
    QFETCH(bool, grava);
    EstadoLogin::actual().UtilizadorActual = login;
    DadosEmpresa::actual().EmpresaNome = QStringLiteral("Não definida"); // as the main window read it
    auto f = abre();
    QCOMPARE(campo(*f, "txtEmpresa_Designacao")->isEnabled(), grava);
    QCOMPARE(campo(*f, "txtEmpresa_Contribuinte")->isEnabled(), grava);
    // setText works on a disabled field too. For "ana" the new name and number are therefore on
    // screen when the save runs, which proves that the save itself leaves them out and does not
    // rely on the closed fields.
    campo(*f, "txtEmpresa_Designacao")->setText(QStringLiteral("Viagens, Lda."));
    campo(*f, "txtEmpresa_Contribuinte")->setText(QStringLiteral("500000000"));
    // Created after the load, so it counts the save's notices alone.
    const QSignalSpy avisos(&AvisoEmpresa::actual(), &AvisoEmpresa::mudou);
    f->Gravar();
    QCOMPARE(apoio::valor(bd(), QStringLiteral("SELECT empresa_designacao, empresa_contribuinte FROM paramgeral")),
             grava ? QStringLiteral("Viagens, Lda.|500000000") : QStringLiteral("Não definida|<null>"));
    // The session takes the saved name and number at once (status bar, headings, backups).
    QCOMPARE(avisos.count(), 1);
    QCOMPARE(DadosEmpresa::actual().EmpresaNome, grava ? QStringLiteral("Viagens, Lda.") : QStringLiteral("Não definida"));
    QCOMPARE(DadosEmpresa::actual().EmpresaContribuinte, grava ? QStringLiteral("500000000") : QString());
}

void TstParamGeral::escolhaDoCertificado()
{
    SeletorFicheiroGravador seletor;
    seletor.answers << QStringLiteral("/pasta/a.pfx");
    auto f = abre();
    f->EscolheCertificado();
    QCOMPARE(campo(*f, "txtEMail_CaminhoCertificado")->text(), QStringLiteral("/pasta/a.pfx"));
    // The queue is empty by now. Cancelling clears the earlier choice, and a save after it would
    // keep the certificate already stored.
    f->EscolheCertificado(); // cancelled
    QCOMPARE(campo(*f, "txtEMail_CaminhoCertificado")->text(), QString());
    QCOMPARE(seletor.calls.size(), 2);
    QCOMPARE(seletor.calls[0].filtro, QStringLiteral("Ficheiro do Certificado (*.pfx)"));
    QCOMPARE(seletor.calls[0].inicial, QString());
    // The dialog starts from the path in the field, which was still empty at the first call.
    QCOMPARE(seletor.calls[1].inicial, QStringLiteral("/pasta/a.pfx"));
    QVERIFY(campo(*f, "txtEMail_CaminhoCertificado")->isReadOnly());
}

void TstParamGeral::camposEscondidosSobrevivem()
{
    m_bd->exec(QStringLiteral("UPDATE paramgeral SET email_smtpto = 'para@x.pt', email_assunto = 'Assunto', "
                              "email_corpomensagem = 'Corpo'"));
    auto f = abre();
    // isVisibleTo asks whether the field would show if the screen did. The screen is not shown
    // here, so isVisible would be false for every field and prove nothing.
    QVERIFY(!campo(*f, "txtEMail_To")->isVisibleTo(f.get()));
    // The hidden fields are loaded and saved like the others; one left out of the load would be
    // written back blank.
    f->Gravar();
    QCOMPARE(apoio::valor(bd(), QStringLiteral("SELECT email_smtpto, email_assunto, email_corpomensagem FROM paramgeral")),
             QStringLiteral("para@x.pt|Assunto|Corpo"));
}

void TstParamGeral::inventarioNaoLe()
{
    // Holds for as long as the object lives, so it must be a named variable. The row has a name,
    // yet the load leaves the field empty.
    const ModoInventario inventario;
    auto f = abre();
    QCOMPARE(campo(*f, "txtEmpresa_Designacao")->text(), QString());
    QCOMPARE(f->objectName(), QStringLiteral("frmParamGeral"));
    QCOMPARE(f->windowTitle(), QStringLiteral("Parâmetros Gerais"));
}

void TstParamGeral::paginaDaFocoAoPrimeiroCampo()
{
    auto f = abre();
    f->show();
    // Without an active window QApplication::focusWidget() is null and the comparisons below would
    // fail.
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    f->tabPagina()->setCurrentIndex(1);
    QCOMPARE(QApplication::focusWidget(), campo(*f, "txtEMail_SMTPServer"));
    f->tabPagina()->setCurrentIndex(0);
    // The address, because the name is disabled for "ana" and cannot take the focus.
    QCOMPARE(QApplication::focusWidget(), campo(*f, "txtEmpresa_Morada"));
    QCOMPARE(f->tabPagina()->tabText(0), QStringLiteral("Definições Gerais ( &1 )"));
    QCOMPARE(f->tabPagina()->tabText(1), QStringLiteral("Dados para envio de email ( &2 )"));
}

// Another desk saved the parameters after the screen showed them: the screen's save is refused
// with the master screens' sentence, the other desk's address stays and is shown; saved again
// from there it goes through.
void TstParamGeral::gravacaoDesactualizadaRecusada()
{
    RecordingPrompter prompter;
    auto f = abre();
    // Read after the screen loaded, so both hold the same version of the row. The save below moves
    // it on and leaves the screen's version out of date.
    std::optional<ParamGeral::Linha> outra = ParamGeral::ler(bd());
    QVERIFY(outra);
    outra->EmpresaMorada = QStringLiteral("Rua da Outra Secretária");
    ParamGeral::gravar(bd(), *outra, outra->versao);

    QLineEdit *morada = campo(*f, "txtEmpresa_Morada");
    morada->setText(QStringLiteral("Rua Antiga"));
    QTest::mouseClick(campo<QPushButton>(*f, "cmdGravar"), Qt::LeftButton);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().titulo, RegistoAlterado::Titulo);
    QCOMPARE(prompter.calls.first().mensagem, RegistoAlterado::Texto);
    QCOMPARE(apoio::valor(bd(), QStringLiteral("SELECT empresa_morada FROM paramgeral")),
             QStringLiteral("Rua da Outra Secretária"));
    // The refusal reloads the screen: "Rua Antiga" is lost, and the version now held is the
    // current one, which lets the next save through.
    QCOMPARE(morada->text(), QStringLiteral("Rua da Outra Secretária"));

    prompter.clear();
    morada->setText(QStringLiteral("Rua Nova"));
    QTest::mouseClick(campo<QPushButton>(*f, "cmdGravar"), Qt::LeftButton);
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(apoio::valor(bd(), QStringLiteral("SELECT empresa_morada FROM paramgeral")), QStringLiteral("Rua Nova"));
}

// A colleague holds the row: the save waits with the hourglass, a key typed meanwhile is
// dropped, and the wait's refusal leaves what the user typed for a later save.
void TstParamGeral::esperaComPonteiroOcupado()
{
    RecordingPrompter prompter;
    // A short limit, so that the test doesn't sit through the normal one.
    Bloqueios::defineLimite(std::chrono::milliseconds(1500));
    // Runs on an early return too. It is declared before the screen and outside the block of the
    // colleague's connection, so both are gone when it runs; removing a connection still in use
    // makes Qt warn.
    const auto repoe = qScopeGuard([] {
        Bloqueios::defineLimite(Bloqueios::LimiteNormal);
        QSqlDatabase::removeDatabase(QStringLiteral("colega"));
    });
    auto f = abre();
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    QLineEdit *morada = campo(*f, "txtEmpresa_Morada");
    morada->setFocus();
    morada->setText(QStringLiteral("Rua Escrita"));
    // The server process of the shared connection, handed to ponteiroNaEspera below.
    const int pid = apoio::valor(Ligacao::geral().bd(), QStringLiteral("SELECT pg_backend_pid()")).toInt();
    {
        // A connection of its own: a session is never blocked by the row locks it holds itself.
        QSqlDatabase colega = TestCluster::get().superuserConnection(QStringLiteral("colega"), m_bd->name());
        QVERIFY2(colega.open(), qPrintable(colega.lastError().text()));
        // FOR UPDATE holds the row only until its transaction ends. Without an explicit one the
        // lock would be gone as soon as the SELECT finished.
        QVERIFY(colega.transaction());
        QSqlQuery q(colega);
        QVERIFY(q.exec(QStringLiteral("SELECT * FROM paramgeral FOR UPDATE")));
        const int forma = apoio::ponteiroNaEspera(m_bd->name(), pid, morada, [&] {
            QTest::mouseClick(campo<QPushButton>(*f, "cmdGravar"), Qt::LeftButton);
        });
        // Lets pending events run first, so that a key merely queued and not dropped would show in
        // the text checked below.
        QTest::qWait(50);
        QCOMPARE(forma, int(Qt::WaitCursor));
        QCOMPARE(apoio::formaDoPonteiro(), -1);
        // Unlike the refusal of an outdated save, this one does not reload the field.
        QCOMPARE(morada->text(), QStringLiteral("Rua Escrita"));
        QCOMPARE(prompter.calls.size(), 1);
        QVERIFY2(prompter.calls.first().mensagem.contains(QStringLiteral("esperou demasiado")),
                 qPrintable(prompter.calls.first().mensagem));
        // Frees the row; the save repeated below would otherwise wait again.
        colega.rollback();
        colega.close();
    }
    QCOMPARE(apoio::valor(bd(), QStringLiteral("SELECT empresa_morada FROM paramgeral")), QStringLiteral("<null>"));
    prompter.clear();
    // The same text goes through without being typed again: the colleague only locked the row, so
    // the screen's version is still current.
    QTest::mouseClick(campo<QPushButton>(*f, "cmdGravar"), Qt::LeftButton);
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(apoio::valor(bd(), QStringLiteral("SELECT empresa_morada FROM paramgeral")), QStringLiteral("Rua Escrita"));
}

ZELVANI_TEST_MAIN(TstParamGeral)
#include "tst_param_geral.moc"
