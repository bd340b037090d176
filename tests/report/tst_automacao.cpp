// The spreadsheet and mail automation classes: cells written with their font, alignment,
// borders, widths and heights and read back from the .xlsx; a closed sheet loses what was not
// saved; the mail shown through a mailto: address, or sent through the local SMTP server with
// its attachment under the given name; nothing to send is a failure, not a success.

#include "app/param_geral_dados.h"
#include "leitor_xlsx.h"
#include "report/correio_automacao.h"
#include "report/folha_automacao.h"
#include "apoio_saida.h"
#include "support/main_teste.h"
#include "support/recording_opener.h"
#include "support/recording_prompter.h"
#include "support/servidor_smtp.h"
#include "util/ediv.h"
#include "util/empresa.h"
#include "util/runtime_error.h"

#include <QtTest>

// The sheet tests write through CExcelSheet and read the saved file back with FolhaLida. The mail
// tests use recorders that are not passed to the call, so they have to be built before it.
class TstAutomacao : public QObject {
    Q_OBJECT
private slots:
    void folha();
    void folhaFechadaSemGravar();
    void alinhamento_data();
    void alinhamento();
    void correioPrevisao();
    void correioEnviado();
    void correioSemDestinatario();
};

// Reads back what three SetValue calls left in the file. For A1, true, 20 and -4108 return as a
// thin border, a column width near 20 and centred text.
void TstAutomacao::folha()
{
    QTemporaryDir pasta;
    const QString ficheiro = pasta.filePath("folha.xlsx");
    CExcelSheet s;
    // No sheet is open yet, so a write has to throw instead of being lost.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, s.SetValue(1, 1, "x", false, 0, 0, 0));
    s.OpenSheet();
    s.SetValue(1, 1, QStringLiteral("Código"), true, 20, 0, -4108);
    // The font holds for cells written from here on: A1 above stays at 10 points and not bold, B2
    // below gets 14 and bold.
    s.SetFont(QStringLiteral("Times New Roman"), 14, true, false);
    s.SetValue(2.0, 2.0, 1234.5, false, 0, 30, -4152);
    s.SetValue(3, 1, QDate(2024, 5, 31), false, 0, 0, 1);
    s.SaveSheet(ficheiro);
    s.CloseSheet();
    // Closing puts the object back in the state without a sheet, where printing throws.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, s.PrintSheet());

    const auto f = FolhaLida::ler(ficheiro);
    QVERIFY(f);
    const CelulaLida a1 = f->celulas.value("A1");
    QCOMPARE(a1.valor, QStringLiteral("Código"));
    QCOMPARE(a1.tamanho, 10.0);
    QVERIFY(!a1.negrito);
    QCOMPARE(a1.alinhamento, QStringLiteral("center"));
    const CelulaLida b2 = f->celulas.value("B2");
    QCOMPARE(b2.tipo, QStringLiteral("n"));
    QCOMPARE(b2.valor.toDouble(), 1234.5);
    QVERIFY(b2.negrito);
    QCOMPARE(b2.tamanho, 14.0);
    QCOMPARE(b2.alinhamento, QStringLiteral("right"));
    // Dates are stored as day numbers: 1 January 2024 is 45292, and 31 May comes 151 days later,
    // which gives 45443.
    QCOMPARE(f->celulas.value("A3").valor.toDouble(), 45443.0);
    QCOMPARE(f->celulas.value("A3").alinhamento, QString()); // an unknown code is general
    // The width in the file need not be exactly the 20 asked for, so anything less than 1 away
    // passes.
    QVERIFY(qAbs(f->larguras.value(1) - 20.0) < 1.0);
    // A width of 0 in SetValue leaves the column alone, so column 2 has no entry.
    QVERIFY(!f->larguras.contains(2));
    // Border: thin and black on A1 only.
    const QByteArray estilos = [&] {
        // CelulaLida carries no border, so the raw styles part is searched for the text of the
        // left edge.
        int e = 0;
        zip_t *z = zip_open(ficheiro.toLocal8Bit().constData(), ZIP_RDONLY, &e);
        const QByteArray r = FolhaLida::entrada(z, "xl/styles.xml");
        zip_close(z);
        return r;
    }();
    QVERIFY(estilos.contains("<left style=\"thin\"><color rgb=\"FF000000\"/></left>"));
}

// Uses one object twice: the second OpenSheet has to start with an empty sheet, not with the cell
// written before CloseSheet.
void TstAutomacao::folhaFechadaSemGravar()
{
    QTemporaryDir pasta;
    CExcelSheet s;
    s.OpenSheet();
    s.SetValue(1, 1, "perdido", false, 0, 0, 0);
    s.CloseSheet();
    s.OpenSheet();
    s.SaveSheet(pasta.filePath("vazia.xlsx"));
    const auto f = FolhaLida::ler(pasta.filePath("vazia.xlsx"));
    QVERIFY(f);
    QVERIFY(f->celulas.isEmpty());
    // The folder does not exist; the call must return without throwing, or the test would fail
    // here.
    s.SaveSheet(pasta.filePath("nao/existe/folha.xlsx")); // ignored
}

// An empty expected text means that the cell has no horizontal alignment in the file.
void TstAutomacao::alinhamento_data()
{
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("horizontal");
    QTest::addRow("left") << -4131 << "left";
    QTest::addRow("centre") << -4108 << "center";
    QTest::addRow("right") << -4152 << "right";
    QTest::addRow("justify") << -4130 << "justify";
    QTest::addRow("general") << 0 << "";
}

// Each workbook holds a single cell, so the alignment read back can only come from the code in the
// row.
void TstAutomacao::alinhamento()
{
    QFETCH(int, codigo);
    QFETCH(QString, horizontal);
    QTemporaryDir pasta;
    CExcelSheet s;
    s.OpenSheet();
    s.SetValue(1, 1, "x", false, 0, 0, codigo);
    s.SaveSheet(pasta.filePath("a.xlsx"));
    QCOMPARE(FolhaLida::ler(pasta.filePath("a.xlsx"))->celulas.value("A1").alinhamento, horizontal);
}

// With true as first argument the message is opened as an address instead of being sent. The call
// must succeed although an attachment path is given.
void TstAutomacao::correioPrevisao()
{
    RecordingPrompter prompter;
    RecordingOpener abridor;
    COutLook c;
    QVERIFY(c.SendOutLookEmail(true, "Relação & contas", "Olá", "ana@x.pt", "rui@x.pt", "/tmp/nada.pdf", "Anexo"));
    QCOMPARE(abridor.calls.size(), 1);
    const QUrl u = abridor.calls[0].endereco;
    QCOMPARE(u.scheme(), QStringLiteral("mailto"));
    QCOMPARE(u.path(), QStringLiteral("ana@x.pt"));
    const QUrlQuery q(u);
    // The query is compared fully decoded. The "&" in the subject is the hard case: unescaped, it
    // would end the value after "Relação ".
    QCOMPARE(q.queryItemValue("cc", QUrl::FullyDecoded), QStringLiteral("rui@x.pt"));
    QCOMPARE(q.queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("Relação & contas"));
    // The body comes back with a line break added at its end.
    QCOMPARE(q.queryItemValue("body", QUrl::FullyDecoded), QStringLiteral("Olá\r\n"));
    QVERIFY(prompter.calls.isEmpty());
}

// The whole sending path: settings from the database and the company data, a real SMTP dialogue on
// the local machine, and the message as the server received it.
void TstAutomacao::correioEnviado()
{
    auto bd = apoio_saida::baseDados(QStringLiteral("automacao"));
    ServidorSmtp servidor(ServidorSmtp::Modo::Plain, QStringLiteral("agencia"), QStringLiteral("s3gredo"));
    ParamGeral::Linha p;
    p.EmailSMTPServer = QStringLiteral("127.0.0.1");
    p.EmailSMTPLogin = QStringLiteral("agencia");
    // The settings hold the password encrypted while the server is given the plain one, so the
    // login only succeeds if the sender decrypts it.
    p.EmailSMTPPassword = EDiv::Encrypt(QStringLiteral("s3gredo"));
    p.EmailSMTPFrom = QStringLiteral("viagens@empresa.pt");
    ParamGeral::gravar(bd->connection(), p);
    // The field is a signed 16-bit number: a port such as 50000 is held as -15536, with the same
    // bits.
    DadosEmpresa::actual().EmailPorta = qint16(servidor.porta());
    DadosEmpresa::actual().EmailSSL = false;
    QTemporaryDir pasta;
    const QString ficheiro = pasta.filePath("x1.pdf");
    {
        // The block closes the file, so its content is on disk before the mail code reads it.
        QFile f(ficheiro);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF conteúdo");
    }
    RecordingPrompter prompter;
    COutLook c;
    // The attachment's name differs from x1.pdf on purpose: the recipient has to see the given
    // name, not the one on disk.
    QVERIFY(c.SendOutLookEmail(false, "Assunto", "Corpo", "ana@x.pt", "", ficheiro, "Mapa de Viagens.pdf"));
    QVERIFY(prompter.calls.isEmpty());
    const auto r = servidor.recebidas();
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].from, QStringLiteral("viagens@empresa.pt"));
    QCOMPARE(r[0].login, QStringLiteral("agencia"));
    // The text comes first and the attachment second, which is why the checks below use index 1.
    QCOMPARE(r[0].partes.size(), 2);
    QVERIFY(r[0].partes[1].cabecalhos.value("content-disposition").contains("Mapa de Viagens.pdf"));
    QCOMPARE(r[0].partes[1].conteudo, QByteArray("%PDF conteúdo"));
}

// A recipient made of blanks counts as none. No server or database is set up here, so the failure
// and its single alert must come about without them.
void TstAutomacao::correioSemDestinatario()
{
    RecordingPrompter prompter;
    COutLook c;
    QVERIFY(!c.SendOutLookEmail(false, "Assunto", "Corpo", "  ", "", "", ""));
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Envio de E-main (OutLook)"));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Não foi possível enviar a mensagem!"));
    QCOMPARE(prompter.calls[0].icon, 2);
}

ZELVANI_TEST_MAIN(TstAutomacao)
#include "tst_automacao.moc"
