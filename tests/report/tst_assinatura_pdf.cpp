// Signing a PDF in place: poppler's pdfsig finds the signature valid, names the signer, and
// reports a changed byte; a wrong pass phrase or a foreign file leaves the PDF untouched.

#include "apoio_pdf.h"
#include "report/assinatura_pdf.h"
#include "support/main_teste.h"

#include <QtTest>

#include <qpdf/QPDF.hh>

// Each data row makes its own PDF in a fresh temporary folder, so no row sees the files of
// another.
class TstAssinaturaPdf : public QObject {
    Q_OBJECT
private slots:
    void assina_data();
    void assina();
    void recusa_data();
    void recusa();
};

// The first column picks how the certificate file is protected, the second how many pages the PDF
// must still show after signing.
void TstAssinaturaPdf::assina_data()
{
    QTest::addColumn<bool>("legado");
    QTest::addColumn<int>("paginas");
    QTest::addRow("current protection") << false << 1;
    QTest::addRow("legacy protection, three pages") << true << 3;
}

// Signs, checks with pdfsig, reads the signature dictionary and only then damages the file,
// because that last step overwrites the signed PDF.
void TstAssinaturaPdf::assina()
{
    QFETCH(bool, legado);
    QFETCH(int, paginas);
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("Listagem.pdf"));
    apoio::escrevePdf(pdf, paginas);
    // The pass phrase has a letter outside ASCII, so making the certificate file and opening it
    // must agree on how the phrase is encoded.
    const AssinaturaPdf::Pedido pedido{apoio::criaPfx(pasta, QStringLiteral("Agência Exemplo"), QStringLiteral("chave ç"), legado),
                                       QStringLiteral("chave ç"), QStringLiteral("Évora"),
                                       QStringLiteral("Aprovação da listagem")};
    QString erro;
    QVERIFY2(AssinaturaPdf::SignPDF(pdf, pedido, erro), qPrintable(erro));

    const QString relato = apoio::pdfsig(pdf);
    QVERIFY2(relato.contains(QStringLiteral("Signature Validation: Signature is Valid.")), qPrintable(relato));
    QVERIFY2(relato.contains(QStringLiteral("Common Name: Agência Exemplo")), qPrintable(relato));
    QVERIFY2(relato.contains(QStringLiteral("Total document signed")), qPrintable(relato));
    QVERIFY2(relato.contains(QStringLiteral("adbe.pkcs7.detached")), qPrintable(relato));
    // The signed bytes serve twice, for reading the dictionary and as the base of the altered
    // copy. QPDF reads from this buffer, so it has to stay alive and unchanged while lido is in
    // use.
    const QByteArray assinado = apoio::bytes(pdf);
    // pdfsig shows no reason or place: read them from the signature dictionary.
    QPDF lido;
    lido.processMemoryFile("assinado", assinado.constData(), size_t(assinado.size()));
    // From the catalog to the first form field, whose value is the signature dictionary.
    QPDFObjectHandle v = lido.getRoot().getKey("/AcroForm").getKey("/Fields").getArrayItem(0).getKey("/V");
    QCOMPARE(QString::fromStdString(v.getKey("/Reason").getUTF8Value()), QStringLiteral("Aprovação da listagem"));
    QCOMPARE(QString::fromStdString(v.getKey("/Location").getUTF8Value()), QStringLiteral("Évora"));
    // In the PDF standard 3 sets both flag bits: signatures exist, and the file may only be
    // appended to.
    QCOMPARE(lido.getRoot().getKey("/AcroForm").getKey("/SigFlags").getIntValue(), 3);
    QCOMPARE(apoio::pdftotext(pdf).count(QStringLiteral("Relação de viagens")), paginas);

    // One signed byte changed: the binary comment of the header, which every reader skips.
    QByteArray alterado = assinado;
    // Flipping one bit always changes the byte and keeps the length, so the offsets in the file
    // still hold and only the digest can differ.
    alterado[10] = char(alterado[10] ^ 0x01);
    {
        // The inner block closes the file, which writes it out in full before pdfsig opens it.
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(alterado);
    }
    const QString depois = apoio::pdfsig(pdf);
    QVERIFY2(depois.contains(QStringLiteral("Digest Mismatch")), qPrintable(depois));
}

// Each row has one thing wrong: a good certificate with another pass phrase, or the phrase "certa"
// with bytes that are no certificate.
void TstAssinaturaPdf::recusa_data()
{
    QTest::addColumn<QString>("senha");
    QTest::addColumn<bool>("pfxValido");
    QTest::addRow("wrong pass phrase") << "errada" << true;
    QTest::addRow("not a certificate") << "certa" << false;
}

void TstAssinaturaPdf::recusa()
{
    QFETCH(QString, senha);
    QFETCH(bool, pfxValido);
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("Listagem.pdf"));
    apoio::escrevePdf(pdf);
    const QByteArray antes = apoio::bytes(pdf);
    const QByteArray pfx = pfxValido ? apoio::criaPfx(pasta, QStringLiteral("Agência"), QStringLiteral("certa"))
                                     : QByteArray("isto não é um certificado");
    QString erro;
    // The two empty values are the place and the reason, in the order assina fills them.
    QVERIFY(!AssinaturaPdf::SignPDF(pdf, {pfx, senha, {}, {}}, erro));
    QVERIFY(!erro.isEmpty());
    QCOMPARE(apoio::bytes(pdf), antes);
    // Also catches a leftover working file named after the PDF; files with other names, such as
    // the certificate's, are filtered out.
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files).filter(QStringLiteral("Listagem")), QStringList{"Listagem.pdf"});
}

ZELVANI_TEST_MAIN(TstAssinaturaPdf)
#include "tst_assinatura_pdf.moc"
