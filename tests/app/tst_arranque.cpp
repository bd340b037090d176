// The program's start: one running copy per user (between real processes), the order of its
// steps, the regional refusal before any window, a failing step's message, and the private
// server offered when none has been chosen.
#include "app/ajuda.h"
#include "app/arranque.h"
#include "app/login_definicoes.h"
#include "app/tabela_help_ids.h"
#include "app/verifica_regionais.h"
#include "support/pasta_so_leitura.h"
#include "support/recording_prompter.h"
#include "util/locale_numerico.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <iostream>

namespace {

// The test program is its own helper: Copia starts the same executable with this word first, and
// main() then runs copia() instead of the tests.
const char ModoCopia[] = "--copia";

// A copy of the program in its own process: runs the start with the lock folder given, says
// "PRONTO" once it goes on, and waits for its stdin to close. A refusal prints the message and
// ends with the start's own status.
int copia(const QString &pasta)
{
    RecordingPrompter prompter;
    PassosArranque p;
    p.pastaBloqueio = pasta;
    p.pastaPrograma = QCoreApplication::applicationDirPath();
    p.abreLogin = [] {};
    // The recorded messages must be printed before TerminaJa, because the parent can learn the
    // refusal's text only from this process's output. Each std::endl flushes, so a parent blocked
    // on the pipe gets the line at once.
    p.terminar = [&prompter](int estado) {
        for (const PromptCall &c : prompter.calls)
            std::cout << qPrintable(c.titulo) << '|' << qPrintable(c.mensagem) << std::endl;
        TerminaJa(estado);
    };
    // A local of copia(), so it stays alive while getline blocks and is destroyed only once the
    // parent closes stdin.
    Arranque arranque(std::move(p));
    arranque.Main();
    std::cout << "PRONTO" << std::endl;
    std::string linha;
    std::getline(std::cin, linha);
    return 0;
}

// The parent's handle on one child running copia(): linha() waits for what it prints, termina()
// lets it end by itself, mata() cuts it off.
class Copia {
public:
    explicit Copia(const QString &pasta)
    {
        // Only stderr is passed through to the test's own; stdout stays in the pipe, where linha()
        // reads it.
        m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ModoCopia), pasta});
    }
    // A failing QCOMPARE returns from the test function at once, so killing here keeps a failed
    // test from leaving a child running.
    ~Copia() { mata(); }
    Copia(const Copia &) = delete;
    Copia &operator=(const Copia &) = delete;

    // One deadline covers the whole wait, however many partial reads arrive before the newline. On
    // timeout or a dead child the result is "<nada>", so the caller's QCOMPARE fails showing that
    // text. Only the final newline is cut: a \r inside a message stays.
    QString linha(int ms = 20000)
    {
        const QDeadlineTimer prazo(ms);
        while (!m_p.canReadLine())
            if (prazo.hasExpired() || !m_p.waitForReadyRead(int(qMax<qint64>(1, prazo.remainingTime()))))
                return QStringLiteral("<nada>");
        return QString::fromUtf8(m_p.readLine()).chopped(1);
    }
    // Closing the child's stdin ends its getline, so a running copy returns 0; a refused copy has
    // its own exit status, which is read here just the same.
    int termina()
    {
        m_p.closeWriteChannel();
        m_p.waitForFinished(20000);
        return m_p.exitCode();
    }
    // kill -9: the lock file stays behind.
    void mata()
    {
        // Makes a second call harmless: after morta.mata() the destructor calls this again and
        // finds nothing running. Waiting after the kill means the process is gone before the test
        // goes on.
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished(5000);
        }
    }

private:
    QProcess m_p;
};

// What the replaced steps leave behind: the names of the steps in the order they ran, and each
// status handed to terminar.
struct Registo {
    QStringList passos;
    QList<int> estados;
};

// Steps that only write to r. The lambdas hold r by reference, so it must be declared before the
// Arranque that uses them. Here terminar does not end the process, so Main() returns and the test
// can look at the result.
PassosArranque passos(const QString &pasta, Registo &r)
{
    PassosArranque p;
    p.pastaBloqueio = pasta;
    // A fixed folder, so that ordemDosPassos can compare the whole path of the help file.
    p.pastaPrograma = QStringLiteral("/opt/zelvani");
    p.verificaRegionais = [&r](const Terminar &) {
        r.passos << QStringLiteral("regionais");
        return true;
    };
    p.abreLogin = [&r] { r.passos << QStringLiteral("login"); };
    p.terminar = [&r](int estado) { r.estados << estado; };
    return p;
}

// "<ausente>" tells a key that does not exist from one stored empty, a difference the row
// "escolhido vazio" depends on.
QString defLogin(const QString &chave)
{
    QSettings s;
    return s.value(DefinicoesLogin::Grupo + u'/' + chave, QStringLiteral("<ausente>")).toString();
}

} // namespace

class TstArranque : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void segundaCopiaRecusada();
    void bloqueioDeCopiaMortaRetomado();
    void ordemDosPassos();
    void regionaisRecusadosAntesDeJanelas();
    void falhaNumPassoMostraMensagem();
    void servidorEmbutidoOferecido_data();
    void servidorEmbutidoOferecido();
    void servidorEmbutidoIlegivel();
    void servidorEmbutidoNaoGuardado();

private:
    // Shared by the whole run; each test takes its own subfolder for the lock, so one test's lock
    // cannot refuse another's start.
    QTemporaryDir m_pasta;
};

void TstArranque::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // QSettings objects built without arguments take their file from these names and this format,
    // so all must be set before init() clears the settings for the first time.
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvani"));
    QCoreApplication::setApplicationName(QStringLiteral("Zelvani"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QVERIFY(m_pasta.isValid());
}

void TstArranque::init()
{
    // Settings, help table and help file outlive a single test. Without this, the Count() of 0
    // expected after a refusal would depend on which tests ran before.
    QSettings().clear();
    TabelaHelpIDs().limpar();
    Ajuda::DefineFicheiro(QString());
}

void TstArranque::segundaCopiaRecusada()
{
    const QString pasta = m_pasta.filePath(QStringLiteral("copias"));
    Copia primeira(pasta);
    // Waiting for "PRONTO" proves the first copy is past the lock; starting the second earlier
    // would leave open which of them is refused.
    QCOMPARE(primeira.linha(), QStringLiteral("PRONTO"));

    // Another process: the message, then the end with its own status; the first runs on.
    Copia segunda(pasta);
    QCOMPARE(segunda.linha(), QStringLiteral("Entrada no Zelvani|Só pode iniciar a aplicação uma vez!\r"
                                             "Verifique se o Zelvani não se encontra minimizada."));
    QCOMPARE(segunda.termina(), EstadoSaida::CopiaRepetida);

    // In this process too: nothing else runs.
    RecordingPrompter prompter;
    Registo r;
    Arranque arranque(passos(pasta, r));
    QVERIFY(!arranque.Main());
    QCOMPARE(r.estados, QList<int>{EstadoSaida::CopiaRepetida});
    // Not even the regional check ran, and the help table below is still empty: the lock comes
    // before both.
    QVERIFY(r.passos.isEmpty());
    QCOMPARE(TabelaHelpIDs().Count(), 0);
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].operation, QStringLiteral("alertInfo"));
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Entrada no Zelvani"));
    QCOMPARE(prompter.calls[0].icon, 2);
    QCOMPARE(prompter.calls[0].botoes, QStringList{QStringLiteral("&Ok")});

    // Status 0 shows the first copy was still waiting on its stdin and ended normally, untouched
    // by the two refusals.
    QCOMPARE(primeira.termina(), 0);
}

void TstArranque::bloqueioDeCopiaMortaRetomado()
{
    const QString pasta = m_pasta.filePath(QStringLiteral("morta"));
    {
        Copia morta(pasta);
        QCOMPARE(morta.linha(), QStringLiteral("PRONTO"));
        morta.mata();
    }
    // Without the leftover file the test would prove nothing, since the new copy would simply find
    // a free folder.
    QVERIFY(QFile::exists(pasta + QStringLiteral("/Zelvani.lock")));
    Copia nova(pasta);
    QCOMPARE(nova.linha(), QStringLiteral("PRONTO"));
    QCOMPARE(nova.termina(), 0);
}

void TstArranque::ordemDosPassos()
{
    RecordingPrompter prompter;
    Registo r;
    PassosArranque p = passos(m_pasta.filePath(QStringLiteral("ordem")), r);
    // Replaces the step from passos() to record the state at the moment of the login: 6 help
    // entries and the manual's path under /opt/zelvani give
    // "login:6:/opt/zelvani/manual_Zelvani/index.html".
    p.abreLogin = [&r] {
        // The login window finds the help table and the help file ready.
        r.passos << QStringLiteral("login:%1:%2").arg(TabelaHelpIDs().Count()).arg(Ajuda::Ficheiro());
        // A visible window lets Main() return true; falhaNumPassoMostraMensagem shows the opposite
        // case. Nothing keeps the pointer, so the widget deletes itself when the loop at the end
        // closes it.
        auto *janela = new QWidget;
        janela->setAttribute(Qt::WA_DeleteOnClose);
        janela->show();
    };
    Arranque arranque(std::move(p));
    QVERIFY(arranque.Main());
    QCOMPARE(r.passos, (QStringList{QStringLiteral("regionais"),
                                    QStringLiteral("login:6:/opt/zelvani/manual_Zelvani/index.html")}));
    QVERIFY(r.estados.isEmpty());
    QVERIFY(prompter.calls.isEmpty());
    // The next test requires that no top-level widget exists, so the window must not outlive this
    // one.
    const auto janelas = QApplication::topLevelWidgets();
    for (QWidget *w : janelas)
        w->close();
}

void TstArranque::regionaisRecusadosAntesDeJanelas()
{
    QTemporaryDir pasta;
    QSettings regionais(pasta.filePath(QStringLiteral("regionais.ini")), QSettings::IniFormat);
    regionais.beginGroup(QStringLiteral("international"));
    // A separator of two characters, which the check refuses for its length.
    regionais.setValue(QStringLiteral("sTime"), QStringLiteral("::"));
    regionais.endGroup();

    RecordingPrompter prompter;
    Registo r;
    PassosArranque p = passos(m_pasta.filePath(QStringLiteral("regionais")), r);
    // Runs the real check on the prepared file. It takes a callback without arguments, so the
    // lambda binds the refusal's status to the terminar that Arranque passes in.
    p.verificaRegionais = [&regionais](const Terminar &terminar) {
        return Verifica_DefRegionais(regionais, QLocale::c(), [terminar] { terminar(EstadoSaida::RegionaisRecusados); });
    };
    Arranque arranque(std::move(p));
    QVERIFY(!arranque.Main());
    QCOMPARE(r.estados, QList<int>{EstadoSaida::RegionaisRecusados});
    QVERIFY(r.passos.isEmpty()); // no login window
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Zelvani"));
    QVERIFY(prompter.calls[0].mensagem.startsWith(QStringLiteral("O tamanho do separador das horas")));
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TstArranque::falhaNumPassoMostraMensagem()
{
    RecordingPrompter prompter;
    Registo r;
    PassosArranque p = passos(m_pasta.filePath(QStringLiteral("falha")), r);
    // The number and text of the error come back in the message's second part as "5 - Argumento
    // inválido".
    p.abreLogin = [] { throw RuntimeError(5, QStringLiteral("Argumento inválido")); };
    Arranque arranque(std::move(p));
    // No window is open after the failure: the program does not go on.
    QVERIFY(!arranque.Main());
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Entrada no Zelvani"));
    QCOMPARE(prompter.calls[0].mensagem,
             QStringLiteral("Não foi possível abrir a entidade selecionada.\r5 - Argumento inválido"));
    QCOMPARE(prompter.calls[0].icon, 3);
    // A failing step differs from a refusal: Main() returns false, but terminar is not called.
    QVERIFY(r.estados.isEmpty());
}

void TstArranque::servidorEmbutidoOferecido_data()
{
    QTest::addColumn<QString>("servidorAntes"); // "<ausente>": no key
    QTest::addColumn<QString>("tipoAntes");
    QTest::addColumn<QString>("servidorDepois");
    QTest::addColumn<QString>("tipoDepois");
    // The socket folder and the port of the state file written below, joined by a colon.
    const QString embutido = QStringLiteral("/tmp/zpg.teste:5433");
    QTest::newRow("nada escolhido") << "<ausente>" << "<ausente>" << embutido << "WIN";
    QTest::newRow("tipo escolhido") << "<ausente>" << "SQL" << embutido << "SQL";
    QTest::newRow("outro servidor") << "servidor.empresa" << "SQL" << "servidor.empresa" << "SQL";
    // A key stored empty counts as a choice, so nothing is offered.
    QTest::newRow("escolhido vazio") << "" << "SQL" << "" << "SQL";
    // The same folder with another port is taken as the private server itself: 6000 becomes 5433.
    // In the next row the folder differs, so port 6000 stays.
    QTest::newRow("porta antiga") << "/tmp/zpg.teste:6000" << "WIN" << embutido << "WIN";
    QTest::newRow("outra pasta") << "/tmp/outra:6000" << "WIN" << "/tmp/outra:6000" << "WIN";
}

void TstArranque::servidorEmbutidoOferecido()
{
    QFETCH(QString, servidorAntes);
    QFETCH(QString, tipoAntes);
    QFETCH(QString, servidorDepois);
    QFETCH(QString, tipoDepois);
    QTemporaryDir pasta;
    const QString estado = pasta.filePath(QStringLiteral("cluster.env"));
    QFile f(estado);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("ZPG_DIR=/tmp/zpg.teste\nZPG_SOCKET=/tmp/zpg.teste\nZPG_PORT=5433\nZPG_SUPERUSER=ana\n");
    f.close();
    {
        // The inner block destroys this object before the start runs, which writes its values out
        // for the QSettings that the start opens.
        QSettings s;
        if (servidorAntes != u"<ausente>")
            s.setValue(DefinicoesLogin::Grupo + u'/' + DefinicoesLogin::ChaveServidor, servidorAntes);
        if (tipoAntes != u"<ausente>")
            s.setValue(DefinicoesLogin::Grupo + u'/' + DefinicoesLogin::ChaveTipo, tipoAntes);
    }

    Registo r;
    PassosArranque p = passos(m_pasta.filePath(QStringLiteral("embutido")), r);
    p.estadoServidorEmbutido = estado;
    p.abreLogin = [&r] {
        r.passos << defLogin(DefinicoesLogin::ChaveServidor) + u'|' + defLogin(DefinicoesLogin::ChaveTipo);
    };
    Arranque arranque(std::move(p));
    arranque.Main();
    // Offered before the login window reads the choices; the user name is never touched.
    QCOMPARE(r.passos.value(1), servidorDepois + u'|' + tipoDepois);
    QCOMPARE(defLogin(DefinicoesLogin::ChaveUtilizador), QStringLiteral("<ausente>"));
}

void TstArranque::servidorEmbutidoIlegivel()
{
    QTemporaryDir pasta;
    QSettings s;
    // A missing state file is no error: the address is empty, the offer returns false and no key
    // is written.
    QCOMPARE(DefinicoesLogin::ServidorEmbutido(pasta.filePath(QStringLiteral("nao-existe"))), QString());
    QVERIFY(!DefinicoesLogin::OfereceServidorEmbutido(s, pasta.filePath(QStringLiteral("nao-existe"))));
    QVERIFY(!s.contains(DefinicoesLogin::Grupo + u'/' + DefinicoesLogin::ChaveServidor));
}

// Settings that cannot be written: the offer is said not kept, once, with the server to type.
void TstArranque::servidorEmbutidoNaoGuardado()
{
    PastaSoLeitura pasta;
    if (!pasta.pronta())
        QSKIP("no read-only folder can be had here");
    QTemporaryDir estados;
    const QString estado = estados.filePath(QStringLiteral("cluster.env"));
    QFile f(estado);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("ZPG_DIR=/tmp/zpg.teste\nZPG_SOCKET=/tmp/zpg.teste\nZPG_PORT=5433\nZPG_SUPERUSER=ana\n");
    f.close();
    // setPath holds for the whole process, so the former folder is kept to be put back after
    // Main().
    const QString antes = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, pasta.path());
    // Taken after setPath, so it names the file inside the read-only folder, the one the message
    // must quote.
    const QString ficheiro = QSettings().fileName();

    RecordingPrompter prompter;
    Registo r;
    PassosArranque p = passos(m_pasta.filePath(QStringLiteral("nao_guardado")), r);
    p.estadoServidorEmbutido = estado;
    p.abreLogin = [&r] { r.passos << defLogin(DefinicoesLogin::ChaveServidor); };
    Arranque arranque(std::move(p));
    arranque.Main();
    // Put back before the checks, since a failing QCOMPARE returns at once and would leave later
    // settings pointing at the read-only folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, antes);

    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Entrada no Zelvani"));
    // File permissions do not stop root, so under that account the expected cause is a read-only
    // disk.
    const QString causa = ::geteuid() == 0 ? QStringLiteral("o disco só permite leitura")
                                           : QStringLiteral("não tem permissão para escrever");
    QCOMPARE(prompter.calls[0].mensagem,
             QStringLiteral("O servidor privado deste computador não ficou guardado como escolha da entrada: não foi "
                            "possível gravar o ficheiro \"")
                 + ficheiro + QStringLiteral("\": ") + causa
                 + QStringLiteral(".\rPara o usar, indique na janela de entrada o servidor \"/tmp/zpg.teste:5433\" com "
                                  "\"Autenticação Windows\"."));
    // The failed write does not stop the start: the login still opens, and finds no server stored.
    QCOMPARE(r.passos, QStringList({QStringLiteral("regionais"), QStringLiteral("<ausente>")}));
    QVERIFY(!QFile::exists(ficheiro));
}

int main(int argc, char *argv[])
{
    // Must be decided before qExec, which would take these arguments for its own. The three are
    // the program, the mode and the lock folder.
    if (argc == 3 && qstrcmp(argv[1], ModoCopia) == 0) {
        QApplication app(argc, argv);
        FixaLocaleNumerico();
        return copia(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    TstArranque t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_arranque.moc"
