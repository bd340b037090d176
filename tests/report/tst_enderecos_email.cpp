// The address picker: a vCard book read (folding, quoted-printable, charsets, escapes, X.400
// addresses passed over, distribution lists by address and by card), books past the reader's
// limits refused with a message naming the file, the contacts window
// (sorted, unticked, cards without address left out, the book's file asked for once), the
// tables window over passengers and agencies on a real database, and the selection rules.

#include "lists/grid_model.h"
#include "lists/grid_view.h"
#include "report/contactos_vcard.h"
#include "report/enderecos_email.h"
#include "apoio_saida.h"
#include "support/main_teste.h"
#include "support/recording_file_chooser.h"
#include "services/bloqueios.h"
#include "support/recording_prompter.h"
#include "support/titular_bloqueio.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString fixture()
{
    // The folder comes from a macro that must expand to a string literal, because it is joined to
    // the file name at compile time.
    return QStringLiteral(ZELVANI_DADOS_REPORT "/contactos.vcf");
}

// Format, scope and names must match what the window itself uses, or a path stored here would not
// be found by it. QSettings cannot be copied; returning it by value works because the object is
// built directly in the caller.
QSettings definicoes()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"), QStringLiteral("Zelvani"));
}

// Reads the cells through the model in its current row order, so sorting shows up in the result.
QStringList coluna(const GridView *lista, int c)
{
    QStringList r;
    for (int i = 0; i < lista->modelo()->linhas(); ++i)
        r << lista->modelo()->celula(i, c);
    return r;
}

} // namespace

// The tests go from the reader to the window. The vcard tests give bytes or files to
// leContactosVcard() and leLivroVcard(), and the others drive WBrowseForOutLookContacts over the
// fixture book or over a test database. Recording prompters and choosers stand in for the dialogs,
// so messages can be compared and no test waits for a user. The settings are shared by all of
// them, which is why init() empties them.
class TstEnderecosEmail : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void vcard();
    void vcardRecusado_data();
    void vcardRecusado();
    void vcardLimites_data();
    void vcardLimites();
    void vcardQuebrasLongas();
    void vcardNaoRegular_data();
    void vcardNaoRegular();
    void contactos();
    void contactosSemFicheiro();
    void tabelas();
    void tabelaBloqueada();
    void ordemPeloCabecalho_data();
    void ordemPeloCabecalho();

private:
    // Holds the settings file while the tests run and is removed along with the test object.
    QTemporaryDir m_definicoes;
};

void TstEnderecosEmail::initTestCase()
{
    // Must run before any QSettings is created, because setPath() does not affect existing
    // objects. From here on the tests read and write in the temporary folder, not in the user's
    // own settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_definicoes.path());
}

void TstEnderecosEmail::init()
{
    // The window keeps the chosen book in the settings, and contactosSemFicheiro() leaves one
    // there that cannot be read. Clearing them before each test and data row keeps that path from
    // reaching the next.
    QSettings s = definicoes();
    s.clear();
}

// The reader keeps cards without an address, giving them an empty one, and does not sort; leaving
// out and ordering belong to the window. A distribution list becomes one contact whose addresses
// are joined by a comma and a blank.
void TstEnderecosEmail::vcard()
{
    QFile f(fixture());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QString erro;
    const auto lidos = leContactosVcard(f.readAll(), erro);
    QVERIFY2(lidos, qPrintable(erro));
    QStringList r;
    for (const ContactoVcard &c : *lidos)
        r << c.nome + " <" + c.email + ">";
    QCOMPARE(r, (QStringList{"Zé Carlos <ze@agencia.pt>", "Ana Abreu <ana@cliente.pt>",
                             "João Gonçalves <joao@viagens.pt>", "Sem Endereço <>", "Quarto <>",
                             "Direcção, Lisboa <ana@cliente.pt, chefe@empresa.pt, joao@viagens.pt>", "Grupo Vazio <>"}));
}

// Neither input holds a vCard. The reader must report an error for both, not return an empty book
// as if it had succeeded.
void TstEnderecosEmail::vcardRecusado_data()
{
    QTest::addColumn<QByteArray>("dados");
    QTest::addRow("empty") << QByteArray();
    QTest::addRow("a CSV book") << QByteArray("Nome;Email\r\nAna;ana@x.pt\r\n");
}

void TstEnderecosEmail::vcardRecusado()
{
    QFETCH(QByteArray, dados);
    QString erro;
    QVERIFY(!leContactosVcard(dados, erro));
    QVERIFY(!erro.isEmpty());
}

namespace {

// The properties must end with their own line break, because END:VCARD follows them directly.
QByteArray cartao(const QByteArray &propriedades) { return "BEGIN:VCARD\r\nVERSION:4.0\r\n" + propriedades + "END:VCARD\r\n"; }

// A list of `membros` members, each the card whose UID is `uid`.
QByteArray lista(int membros, const QByteArray &uid)
{
    // The members all name one card, so the text stays small while the addresses it stands for
    // multiply. Repeated members count each time.
    return cartao("KIND:group\r\nFN:Lista\r\n" + ("MEMBER:urn:uuid:" + uid + "\r\n").repeated(membros));
}

// The address is exactly `tamanho` characters long, since "@x.pt" supplies the last five. For
// 500000 that is 499995 letters plus 5, so the size must be at least 5.
QByteArray enderecoGrande(qsizetype tamanho, const QByteArray &uid)
{
    return cartao("FN:Grande\r\nUID:urn:uuid:" + uid + "\r\nEMAIL:" + QByteArray(tamanho - 5, 'a') + "@x.pt\r\n");
}

} // namespace

void TstEnderecosEmail::vcardLimites_data()
{
    QTest::addColumn<QByteArray>("dados");
    QTest::addColumn<qint64>("tamanho"); // the file made this long (zeros after the text); 0 leaves it
    QTest::addColumn<QString>("motivo");
    // Expanded, this would be 30000 x 500000, or 15 thousand million characters. The reason
    // expected is the number of members, so that count is checked before the addresses are joined.
    QTest::addRow("a list of 30000 over a 500 KB address")
        << enderecoGrande(500000, "u1") + lista(30000, "u1") << qint64(0)
        << "uma lista de distribuição tem mais de 10000 membros";
    // Three members are far below the member limit, but 3 x 500000 = 1500000 passes the 1000000
    // characters allowed to one list.
    QTest::addRow("three members over a 500 KB address")
        << enderecoGrande(500000, "u1") + lista(3, "u1") << qint64(0)
        << "os endereços de uma lista de distribuição passam de 1000000 caracteres";
    // Each list holds about 900000 characters and is allowed alone; five of them make 4500000 and
    // pass the total of 4000000.
    QTest::addRow("lists that together pass")
        << enderecoGrande(300000, "u1") + lista(3, "u1").repeated(5) << qint64(0)
        << "os endereços das listas de distribuição passam de 4000000 caracteres ao todo";
    // Each list has exactly 10000 members, which is still allowed. Eleven make 110000, over the
    // total of 100000, while their short addresses stay well under the character limits.
    QTest::addRow("members of all lists")
        << cartao("KIND:group\r\n" + QByteArray("MEMBER:mailto:a@x.pt\r\n").repeated(10000)).repeated(11) << qint64(0)
        << "as listas de distribuição têm mais de 100000 membros ao todo";
    // One card past the limit. Empty cards count as contacts too.
    QTest::addRow("too many contacts") << QByteArray("BEGIN:VCARD\r\nEND:VCARD\r\n").repeated(100001) << qint64(0)
                                       << "tem mais de 100000 contactos";
    // Each piece carries 25 encoded characters in 75 bytes before its soft break, and 60000 pieces
    // give 4500000 bytes. Decoded it would be 1500000, so the limit applies to the line as
    // written, not to its decoded text.
    const QByteArray quebra = QByteArray("=41=42=43=44=45=46=47=48=49=4A=4B=4C=4D=4E=4F=50=51=52=53=54=55=56=57=58=59=\r\n");
    QTest::addRow("a soft-broken quoted-printable line of 4.5 MB")
        << cartao("NOTE;ENCODING=QUOTED-PRINTABLE:" + quebra.repeated(60000) + "fim\r\n") << qint64(0)
        << "uma linha tem mais de 4 MB";
    // A line that starts with a blank continues the one before it. Without that blank each adds 67
    // characters, and 65000 of them make 4355000.
    QTest::addRow("a folded line of 4.5 MB")
        << cartao("NOTE:" + QByteArray(" dobrada e dobrada e dobrada e dobrada e dobrada e dobrada e dobrada\r\n").repeated(65000))
        << qint64(0) << "uma linha tem mais de 4 MB";
    // The text itself is a small valid card; the file is then lengthened to one byte past the
    // limit, so its size alone has to cause the refusal.
    QTest::addRow("a book of more than 32 MB") << cartao("FN:Ana\r\nEMAIL:ana@x.pt\r\n") << LimitesVcard::Livro + 1
                                              << "ocupa mais de 32 MB";
}

// Refused whole, naming the file, before building what the book would make of itself.
void TstEnderecosEmail::vcardLimites()
{
    QFETCH(QByteArray, dados);
    QFETCH(qint64, tamanho);
    QFETCH(QString, motivo);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("livro.vcf");
    {
        // The inner block closes the file, so everything is on disk before the reader opens it.
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(dados), dados.size());
        if (tamanho > 0)
            QVERIFY(f.resize(tamanho));
    }
    QString erro;
    QVERIFY(!leLivroVcard(caminho, erro));
    QCOMPARE(erro, "O livro de endereços livro.vcf não pode ser lido: " + motivo + ".");
    // The same bytes given without a file get the same reason but no file name. Rows with a set
    // size are left out, because their bytes alone form a valid book.
    if (tamanho == 0) {
        QVERIFY(!leContactosVcard(dados, erro));
        QCOMPARE(erro, "O livro de endereços não pode ser lido: " + motivo + ".");
    }
}

// A name of some 900 KB in soft-broken quoted-printable lines reads whole; the lines are joined
// in one pass over them.
void TstEnderecosEmail::vcardQuebrasLongas()
{
    // Each piece is 13 bytes with its line break, so the 70000 come to 910000 bytes, below the
    // limit for one line. The blank before the soft break belongs to the text and must survive the
    // joining.
    const QByteArray dados = cartao("FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + QByteArray("Jo=C3=A3o =\r\n").repeated(70000)
                                    + "Fim\r\nEMAIL:joao@x.pt\r\n");
    QString erro;
    QElapsedTimer relogio;
    relogio.start();
    const auto lidos = leContactosVcard(dados, erro);
    // Only a hang bound: the reading takes milliseconds, joining line by line took about a minute.
    QVERIFY2(relogio.elapsed() < 10000, qPrintable(QString::number(relogio.elapsed()) + " ms"));
    QVERIFY2(lidos, qPrintable(erro));
    QCOMPARE(lidos->size(), 1);
    // "João " is five characters once the two UTF-8 bytes are decoded into one, so the name has
    // 70000 x 5 + 3 = 350003.
    QCOMPARE(lidos->at(0).nome.size(), 70000 * 5 + 3);
    QVERIFY(lidos->at(0).nome == QStringLiteral("João ").repeated(70000) + QStringLiteral("Fim"));
    QCOMPARE(lidos->at(0).email, QStringLiteral("joao@x.pt"));
}

void TstEnderecosEmail::vcardNaoRegular_data()
{
    QTest::addColumn<bool>("canal");
    QTest::newRow("canal") << true;
    QTest::newRow("pasta") << false;
}

// A pipe used to block the program in its open; a folder, a device or a pipe is refused by name
// unopened.
void TstEnderecosEmail::vcardNaoRegular()
{
    QFETCH(bool, canal);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("livro.vcf");
    // The pipe has no writer, so a plain open for reading would wait for one. The other row makes
    // a folder that bears the name of the book.
    if (canal)
        QCOMPARE(::mkfifo(QFile::encodeName(caminho).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkpath(caminho));
    // The reading runs on its own thread so that the test can give up waiting. It returns the
    // error text, or a marker if the book was read, so one comparison covers both outcomes.
    auto leitura = std::async(std::launch::async, [caminho] {
        QString erro;
        return leLivroVcard(caminho, erro) ? QStringLiteral("<leu>") : erro;
    });
    // Only a hang bound: the refusal comes at once.
    if (leitura.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDWR);
        leitura.wait();
        ::close(fd);
        QFAIL("the reading blocked");
    }
    QCOMPARE(leitura.get(), QStringLiteral("O livro de endereços livro.vcf não pode ser lido: não é um ficheiro (é uma "
                                           "pasta, um dispositivo ou um canal)."));
}

void TstEnderecosEmail::contactos()
{
    RecordingPrompter prompter;
    RecordingFileChooser escolha;
    // With the path already stored the window opens the book without asking, which the empty list
    // of chooser calls confirms.
    definicoes().setValue("WBrowseForOutLookContacts/FicheiroContactos", fixture());
    WBrowseForOutLookContacts janela;
    QVERIFY(janela.prepara(false));
    QCOMPARE(janela.windowTitle(), QStringLiteral("Contactos OutLook"));
    QVERIFY(escolha.calls.isEmpty());
    GridView *lista = janela.lista();
    // The book gives seven contacts, and the three without an address are left out. The rows are
    // now sorted by name, no longer in the order of the file.
    QCOMPARE(coluna(lista, 0), (QStringList{"Ana Abreu", "Direcção, Lisboa", "João Gonçalves", "Zé Carlos"}));
    for (int i = 0; i < lista->modelo()->linhas(); ++i)
        QVERIFY(!lista->modelo()->marcada(i));

    // Nothing ticked: the message, and the window stays with no result.
    janela.show();
    // A click with nothing ticked must leave the window open, so the same window can be used for
    // the second attempt below.
    janela.botaoSelecionar()->click();
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Não selecionou nenhum contacto!"));
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Contactos OutLook"));
    QVERIFY(janela.isVisible());
    QCOMPARE(janela.resultado(), QString());

    // Ticked from the bottom up on purpose: the result follows the order of the rows, not of the
    // ticks. Row 1 is a distribution list and contributes its three addresses before the one of
    // row 3.
    lista->modelo()->setMarcada(3, true);
    lista->modelo()->setMarcada(1, true);
    janela.botaoSelecionar()->click();
    QVERIFY(!janela.isVisible());
    QCOMPARE(janela.resultado(), QStringLiteral("ana@cliente.pt, chefe@empresa.pt, joao@viagens.pt, ze@agencia.pt"));
}

void TstEnderecosEmail::contactosSemFicheiro()
{
    QTemporaryDir pasta;
    const QString estranho = pasta.filePath("livro.vcf");
    {
        QFile f(estranho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("isto não é um livro de endereços");
    }
    {
        // The chooser cancelled: one message, nothing shown.
        RecordingPrompter prompter;
        RecordingFileChooser escolha;
        WBrowseForOutLookContacts janela;
        // ShowForm() can be called directly here because it returns empty at once when there are
        // no contacts, without waiting for a user.
        QCOMPARE(janela.ShowForm(false), QString());
        QCOMPARE(escolha.calls.size(), 1);
        QCOMPARE(escolha.calls[0].filtro, QStringLiteral("Contactos vCard (*.vcf)"));
        QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
        QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Não foi possível ler os contactos!"));
        QCOMPARE(prompter.calls[0].icon, 2);
    }
    {
        // A file that is no vCard book: the error report, then the message; the choice is kept.
        RecordingPrompter prompter;
        RecordingFileChooser escolha;
        // The chooser hands out this path as its answer to the window's question.
        escolha.answers << estranho;
        WBrowseForOutLookContacts janela;
        QVERIFY(!janela.prepara(false));
        QCOMPARE(prompter.operations(), (QStringList{"alertError", "alertInfo"}));
        QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("GetContacts"));
        // The path is stored even though the book could not be read.
        QCOMPARE(definicoes().value("WBrowseForOutLookContacts/FicheiroContactos").toString(), estranho);
    }
}

// Another session holds the agencies whole as the list opens: a bounded wait, then who holds it.
void TstEnderecosEmail::tabelaBloqueada()
{
    auto bd = apoio_saida::baseDados(QStringLiteral("enderecos_bloq"));
    // The passengers table is free and has a row with an address. An empty list below therefore
    // means that the whole reading was given up, not that half of it was shown.
    bd->exec("INSERT INTO tabpassageiros (passageiro, designacao, email) VALUES ('P1', 'Zacarias', 'z@x.pt')");
    // The limit is shared by the whole program. The guard puts the old value back even when a
    // failed check leaves the function early.
    const auto limite = Bloqueios::limite();
    Bloqueios::defineLimite(std::chrono::milliseconds(1500));
    const auto repoe = qScopeGuard([limite] { Bloqueios::defineLimite(limite); });
    // ACCESS EXCLUSIVE conflicts even with a plain SELECT in PostgreSQL. The check that follows
    // matters, because without the lock held the test would prove nothing.
    apoio::TitularBloqueio titular(bd->name(), QStringLiteral("LOCK TABLE tabagencias IN ACCESS EXCLUSIVE MODE"));
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));
    RecordingPrompter prompter;
    WBrowseForOutLookContacts janela;
    janela.prepara(true);
    QCOMPARE(janela.lista()->modelo()->linhas(), 0);
    // value(0) gives an empty string when no message was recorded, so the comparison fails and
    // returns before calls[0] is read.
    QCOMPARE(prompter.operations().value(0), QStringLiteral("alertInfo"));
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("ATENÇÃO!"));
    // The name shown is that of the session holding the lock, here the superuser of the test
    // cluster.
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Os endereços não foram lidos: uma tabela está bloqueada pelo "
                                                        "utilizador ")
                                             + TestCluster::get().superuser + QStringLiteral(". Tente novamente."));
    QVERIFY(titular.solta());
}

void TstEnderecosEmail::tabelas()
{
    auto bd = apoio_saida::baseDados(QStringLiteral("enderecos"));
    // P3 has an empty address and P4 a null one, and both must be dropped. P2 repeats the name and
    // address of agency A1, and the two Beatriz rows go in with b2 before b1 to test the order of
    // equal names.
    bd->exec("INSERT INTO tabpassageiros (passageiro, designacao, email) VALUES "
             "('P1', 'Zacarias', 'z@x.pt'), ('P2', 'Agência Sol', 'sol@x.pt'), ('P3', 'Sem mail', ''), "
             "('P4', 'Nulo', NULL), ('P5', 'Beatriz', 'b2@x.pt'), ('P6', 'Beatriz', 'b1@x.pt')");
    bd->exec("INSERT INTO tabagencias (agencia, designacao, email) VALUES "
             "('A1', 'Agência Sol', 'sol@x.pt'), ('A2', 'Ágora', 'agora@x.pt'), ('A3', 'Vazia', '')");
    RecordingPrompter prompter;
    WBrowseForOutLookContacts janela;
    QVERIFY(janela.prepara(true));
    QCOMPARE(janela.windowTitle(), QStringLiteral("Emails definidos nas tabelas"));
    GridView *lista = janela.lista();
    QCOMPARE(lista->modelo()->colunas(), 3);
    QCOMPARE(lista->modelo()->coluna(1).texto, QStringLiteral("Entidade"));
    // The passenger and the agency of one name and address are one row; Portuguese order.
    QCOMPARE(coluna(lista, 1), (QStringList{"Agência Sol", "Ágora", "Beatriz", "Beatriz", "Zacarias"}));
    QCOMPARE(coluna(lista, 2), (QStringList{"sol@x.pt", "agora@x.pt", "b1@x.pt", "b2@x.pt", "z@x.pt"}));
    QVERIFY(prompter.calls.isEmpty());
    // The view stays for the other readers of it.
    QSqlQuery q(bd->connection());
    QVERIFY(q.exec("SELECT count(*) FROM temp_emails"));
    QVERIFY(q.next());
    // Four passengers and two agencies have an address, which makes six rows. The view keeps the
    // repeated "Agência Sol" that the window shows once.
    QCOMPARE(q.value(0).toInt(), 6);

    janela.show();
    lista->modelo()->setMarcada(4, true);
    lista->modelo()->setMarcada(0, true);
    janela.botaoSelecionar()->click();
    QCOMPARE(janela.resultado(), QStringLiteral("sol@x.pt, z@x.pt"));

    // Cancel after ticking gives nothing.
    WBrowseForOutLookContacts outra;
    QVERIFY(outra.prepara(true));
    outra.show();
    outra.lista()->modelo()->setMarcada(0, true);
    outra.botaoCancelar()->click();
    QCOMPARE(outra.resultado(), QString());
}

// Each click on a header reverses the order of the rows, on both sources.
void TstEnderecosEmail::ordemPeloCabecalho_data()
{
    QTest::addColumn<bool>("tabelas");
    QTest::addColumn<int>("cabecalho");
    // The column clicked is the one with the names, which is 0 for the contacts and 1 for the
    // tables.
    QTest::newRow("contactos") << false << 0;
    QTest::newRow("tabelas") << true << 1;
}

void TstEnderecosEmail::ordemPeloCabecalho()
{
    QFETCH(bool, tabelas);
    QFETCH(int, cabecalho);
    // Stays null for the contacts, and is declared out here so that the database outlives the
    // window reading from it.
    std::unique_ptr<TestDatabase> bd;
    if (tabelas) {
        bd = apoio_saida::baseDados(QStringLiteral("enderecos_ordem"));
        bd->exec("INSERT INTO tabpassageiros (passageiro, designacao, email) VALUES "
                 "('P1', 'Zacarias', 'z@x.pt'), ('P2', 'Beatriz', 'b@x.pt'), ('P3', 'Ágora', 'a@x.pt')");
    }
    RecordingPrompter prompter;
    RecordingFileChooser escolha;
    definicoes().setValue("WBrowseForOutLookContacts/FicheiroContactos", fixture());
    WBrowseForOutLookContacts janela;
    QVERIFY(janela.prepara(tabelas));
    janela.show();
    GridView *lista = janela.lista();
    const QStringList antes = coluna(lista, cabecalho);
    // With three or more different names, the reversed order cannot be mistaken for the original.
    QVERIFY(antes.size() >= 3);
    // Clicks the middle of the section, whose position is worked out again each time. The event
    // goes to the header's viewport, which is the widget that receives the mouse in a Qt header
    // view.
    const auto clica = [&] {
        QHeaderView *h = lista->header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(cabecalho) + h->sectionSize(cabecalho) / 2, h->height() / 2));
    };
    QStringList descendente = antes;
    std::reverse(descendente.begin(), descendente.end());
    clica();
    const QStringList primeira = coluna(lista, cabecalho);
    // The first click may sort either way, since the rows were already in ascending order when the
    // window opened. What is fixed is that the second click reverses the first and the third
    // brings it back.
    QVERIFY2(primeira == antes || primeira == descendente, qPrintable(primeira.join(u'|')));
    clica();
    QStringList esperada = primeira;
    std::reverse(esperada.begin(), esperada.end());
    QCOMPARE(coluna(lista, cabecalho), esperada);
    clica();
    QCOMPARE(coluna(lista, cabecalho), primeira);
    QVERIFY(prompter.calls.isEmpty());
}

ZELVANI_TEST_MAIN(TstEnderecosEmail)
#include "tst_enderecos_email.moc"
