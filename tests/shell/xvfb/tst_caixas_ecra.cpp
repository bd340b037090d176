// The program's message boxes as the display holds them: under a real X server (Xvfb with a
// window manager, started by tests/scripts/ecra_xvfb.sh) each box the users screen (in a main
// window over the whole screen, as the program shows it) and the login window raise is read
// from the server's framebuffer file and from the root window while it is shown, and must be
// there painted as the box paints itself; then Enter closes it. Skipped without that server.
#include "controls/selopta.h"
#include "shell/anfitriao_mdi.h"
#include "shell/frm_login.h"
#include "support/main_teste.h"
#include "tables/apoio_tables.h"
#include "tables/frm_tab_utilizadores.h"
#include "util/prompter_dialogo.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtEndian>

#include <bit>
#include <memory>

using namespace apoio_tables;

namespace {

// A rectangle of an X window dump (the file Xvfb keeps its screen in): a 32-bit big-endian
// header, then the colour entries, then the pixels. Null when the file is not a 32-bit dump.
QImage leRecorteXwd(const QString &ficheiro, const QRect &r)
{
    QFile f(ficheiro);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray dados = f.readAll();
    const auto campo = [&dados](int i) {
        return qsizetype(4 * i + 4) <= dados.size() ? qFromBigEndian<quint32>(dados.constData() + 4 * i) : 0u;
    };
    const quint32 cabecalho = campo(0), largura = campo(4), altura = campo(5), ordem = campo(7), bits = campo(11),
                  porLinha = campo(12), vermelho = campo(14), verde = campo(15), azul = campo(16), cores = campo(19);
    const qsizetype inicio = qsizetype(cabecalho) + qsizetype(cores) * 12;
    if (bits != 32 || vermelho == 0 || verde == 0 || azul == 0 || inicio + qsizetype(porLinha) * altura > dados.size()
        || !QRect(0, 0, int(largura), int(altura)).contains(r))
        return {};
    const auto componente = [](quint32 p, quint32 mascara) { return int((p & mascara) >> std::countr_zero(mascara)); };
    QImage img(r.size(), QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y) {
        const char *linha = dados.constData() + inicio + qsizetype(r.y() + y) * porLinha;
        for (int x = 0; x < r.width(); ++x) {
            const char *p = linha + 4 * (r.x() + x);
            const quint32 v = ordem == 0 ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
            img.setPixel(x, y, qRgb(componente(v, vermelho), componente(v, verde), componente(v, azul)));
        }
    }
    return img;
}

// Pixels that differ by more than anti-aliasing does; every pixel when the sizes differ.
int diferentes(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qMax(qAbs(qRed(p) - qRed(q)), qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)))) > 40)
                ++n;
        }
    return n;
}

int coresDistintas(const QImage &img)
{
    QSet<QRgb> cores;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            cores.insert(img.pixel(x, y));
    return int(cores.size());
}

// A pointer drawn over the box, or a blinking focus mark, may differ from the box's own image.
int tolerancia(const QImage &img) { return qMax(64, img.width() * img.height() / 200); }

// What a shown box was, in its own image and on the display.
struct Captura {
    bool vista = false;
    QString titulo;
    QString mensagem;
    QRect rect;      // the client area, in screen coordinates
    QImage propria;  // the box's own painting
    QImage ecra;     // the framebuffer under it
    QImage raiz;     // the root window read by the server under it
    bool fechadaPorEnter = true;
};

// Waits for the modal box an action raises; once it is exposed and the display holds its
// painting (or after a while), captures it and presses Enter on it.
class Vigia final : public QObject {
public:
    explicit Vigia(Captura &c) : m_c(c)
    {
        connect(&m_relogio, &QTimer::timeout, this, &Vigia::verifica);
        m_relogio.start(20);
    }

private:
    void verifica()
    {
        auto *caixa = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!caixa || !caixa->isVisible() || !caixa->windowHandle() || !caixa->windowHandle()->isExposed()) {
            if (m_prazo.hasExpired()) {
                m_relogio.stop();
                if (caixa)
                    caixa->done(0);
            }
            return;
        }
        m_relogio.stop();
        captura(*caixa);
        QWidget *foco = caixa->focusWidget();
        QTest::keyClick(foco ? foco : caixa, Qt::Key_Return);
        // A box Enter leaves open is closed here, and told, instead of holding the test.
        QTimer::singleShot(10000, this, [this, box = QPointer<QDialog>(caixa)] {
            if (box && box->isVisible()) {
                m_c.fechadaPorEnter = false;
                box->done(0);
            }
        });
    }

    void captura(QDialog &caixa)
    {
        m_c.vista = true;
        if (const auto *l = caixa.findChild<QLabel *>(QStringLiteral("lblTitulo")))
            m_c.titulo = l->text();
        if (const auto *l = caixa.findChild<QLabel *>(QStringLiteral("lblMsg")))
            m_c.mensagem = l->text();
        const QString ficheiro = qEnvironmentVariable("ZELVANI_ECRA_XVFB");
        QDeadlineTimer prazo(5000);
        do {
            QTest::qWait(100);
            m_c.rect = QRect(caixa.mapToGlobal(QPoint(0, 0)), caixa.size());
            m_c.propria = caixa.grab().toImage().convertToFormat(QImage::Format_RGB32);
            // One GetImage of the root, a round trip: the server has drawn every request sent
            // before it. (A capture tool that reads each window on its own, as xwd does when the
            // windows' colour maps differ, gets the parts of a window other windows cover as black.)
            m_c.raiz = caixa.screen()
                           ->grabWindow(0, m_c.rect.x(), m_c.rect.y(), m_c.rect.width(), m_c.rect.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
            m_c.ecra = leRecorteXwd(ficheiro, m_c.rect);
        } while ((diferentes(m_c.propria, m_c.ecra) > tolerancia(m_c.propria)
                  || diferentes(m_c.propria, m_c.raiz) > tolerancia(m_c.propria))
                 && !prazo.hasExpired());
    }

    Captura &m_c;
    QTimer m_relogio;
    QDeadlineTimer m_prazo{30000};
};

enum class Accao { GravaSemPassword, GravaConfirmacaoDiferente, AcessosDeSupervisor, LoginPasswordErrada, LoginSemServidor };

GanchosLogin ganchosMudos()
{
    GanchosLogin g;
    g.escolheLogin = [](const QString &) { return QString(); };
    g.mostraMenu = [] {};
    g.terminar = [](int) {};
    return g;
}

} // namespace

class TstCaixasEcra : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void caixaPintadaNoEcra_data();
    void caixaPintadaNoEcra();

private:
    void accao(Accao a);

    QString m_nome;
    QString m_novoLogin;
    QTemporaryDir m_pasta;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<InterfaceUtilizador> m_interface;
    std::unique_ptr<QMainWindow> m_principal;
    std::unique_ptr<AnfitriaoMdi> m_anfitriao;
};

void TstCaixasEcra::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("ZELVANI_ECRA_XVFB") || QGuiApplication::platformName() != u"xcb")
        QSKIP("sem servidor X com o ecrã num ficheiro (tests/scripts/ecra_xvfb.sh)");
    QVERIFY(!leRecorteXwd(qEnvironmentVariable("ZELVANI_ECRA_XVFB"), QRect(0, 0, 1, 1)).isNull());
    // The pointer rests in a corner, away from the boxes, which the screen centres.
    QCursor::setPos(0, 0);
    m_interface = std::make_unique<InterfaceUtilizador>();
    m_settings = std::make_unique<QSettings>(m_pasta.filePath(QStringLiteral("login.ini")), QSettings::IniFormat);
    // The main window with its workspace, over the whole screen.
    m_principal = std::make_unique<QMainWindow>();
    auto *area = new QMdiArea(m_principal.get());
    m_principal->setCentralWidget(area);
    m_anfitriao = std::make_unique<AnfitriaoMdi>(area, m_principal.get());
    m_principal->setGeometry(m_principal->screen()->availableGeometry());

    m_nome = QStringLiteral("zt_caixas_ecra_%1").arg(QCoreApplication::applicationPid());
    m_novoLogin = QStringLiteral("zt_caixa_%1").arg(QCoreApplication::applicationPid());
    loginPeer(m_nome);
    QString erro;
    QVERIFY2(ADataBase::CriaBaseDados(m_nome, &erro), qPrintable(erro));
    QSqlDatabase db = TestCluster::get().superuserConnection(LigacaoGeral, m_nome);
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
}

void TstCaixasEcra::cleanupTestCase()
{
    m_anfitriao.reset();
    m_principal.reset();
    m_interface.reset();
    if (m_nome.isEmpty())
        return;
    TestCluster::get().dropDatabase(m_nome, LigacaoGeral);
}

void TstCaixasEcra::caixaPintadaNoEcra_data()
{
    QTest::addColumn<Accao>("accao");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("mensagem");
    // In this order: the first box is made, the ones after it are the same box shown again.
    QTest::newRow("utilizadores_sem_password")
        << Accao::GravaSemPassword << "ATENÇÃO!" << "Tem que definir uma Password.";
    QTest::newRow("utilizadores_confirmacao_diferente")
        << Accao::GravaConfirmacaoDiferente << "ATENÇÃO!" << "Password diferente da confirmação!";
    QTest::newRow("utilizadores_acesso_total") << Accao::AcessosDeSupervisor << "" << "Este Utilizador tem acesso TOTAL.";
    QTest::newRow("login_password_errada") << Accao::LoginPasswordErrada << "Não foi possível estabelecer a Ligação"
                                           << "Verifique o Login / Password Introduzidos";
    QTest::newRow("login_sem_servidor") << Accao::LoginSemServidor << "Não foi possível estabelecer a Ligação"
                                        << "O servidor não responde ou não é acessível.";
}

void TstCaixasEcra::caixaPintadaNoEcra()
{
    QFETCH(Accao, accao);
    QFETCH(QString, titulo);
    QFETCH(QString, mensagem);

    Captura c;
    {
        Vigia vigia(c);
        this->accao(accao);
    }
    QVERIFY2(c.vista, "nenhuma caixa mostrada");
    QVERIFY2(c.fechadaPorEnter, "Enter não fechou a caixa");
    QCOMPARE(c.titulo, titulo);
    QVERIFY2(c.mensagem.contains(mensagem), qPrintable(c.mensagem));

    if (const QString pasta = qEnvironmentVariable("ZELVANI_CAPTURAS"); !pasta.isEmpty() && !c.ecra.isNull()) {
        QDir().mkpath(pasta);
        c.ecra.save(QDir(pasta).filePath(QStringLiteral("%1.png").arg(QLatin1String(QTest::currentDataTag()))));
    }
    const QString onde = QStringLiteral("%1x%2+%3+%4")
                             .arg(c.rect.width())
                             .arg(c.rect.height())
                             .arg(c.rect.x())
                             .arg(c.rect.y());
    QVERIFY2(!c.ecra.isNull(), qPrintable(QStringLiteral("fora do ecrã: ") + onde));
    const int ecra = diferentes(c.propria, c.ecra);
    QVERIFY2(ecra <= tolerancia(c.propria),
             qPrintable(QStringLiteral("%1 pixels diferentes no ecrã em %2").arg(ecra).arg(onde)));
    const int raiz = diferentes(c.propria, c.raiz);
    QVERIFY2(raiz <= tolerancia(c.propria),
             qPrintable(QStringLiteral("%1 pixels diferentes na janela raiz em %2").arg(raiz).arg(onde)));
    QVERIFY2(coresDistintas(c.ecra) > 2, qPrintable(QStringLiteral("uma só cor em ") + onde));
}

void TstCaixasEcra::accao(Accao a)
{
    switch (a) {
    case Accao::GravaSemPassword:
    case Accao::GravaConfirmacaoDiferente:
    case Accao::AcessosDeSupervisor: {
        loginPeer(m_nome);
        m_principal->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_principal.get()));
        m_principal->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_principal.get()));
        auto ecra = std::make_unique<frmTabUtilizadores>();
        const QPointer<frmTabUtilizadores> f = ecra.get();
        f->Carrega();
        m_anfitriao->mostra(std::move(ecra), false);
        const auto fecha = qScopeGuard([this, &f] {
            if (f)
                m_anfitriao->fecha(f);
        });
        f->Adicionar();
        if (a == Accao::AcessosDeSupervisor) {
            f->caixaCodigo()->setText(QStringLiteral("SUPERVISOR"));
            f->Acessos();
            return;
        }
        f->caixaCodigo()->setText(m_novoLogin);
        if (a == Accao::GravaConfirmacaoDiferente) {
            f->caixaPassword()->setText(QStringLiteral("Uma-Password"));
            f->caixaConfirmacao()->setText(QStringLiteral("Outra-Password"));
        }
        f->Gravar();
        return;
    }
    case Accao::LoginPasswordErrada:
    case Accao::LoginSemServidor: {
        // The login window stands alone, as at the program's start.
        m_principal->hide();
        EstadoLogin::actual() = EstadoLogin();
        QPointer<frmLogin> j = new frmLogin(ganchosMudos(), m_nome, m_settings.get());
        j->setAttribute(Qt::WA_DeleteOnClose);
        const auto fecha = qScopeGuard([&j] {
            if (j)
                j->close();
        });
        j->procedimento().Abrir(true);
        QVERIFY(QTest::qWaitForWindowExposed(j));
        j->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(j));
        j->eselTipoAutenticacao()->setChave(QStringLiteral("SQL"));
        const bool semServidor = a == Accao::LoginSemServidor;
        // Port 1: nothing listens there, the connection is refused at once.
        j->txtServidor()->setText(QStringLiteral("127.0.0.1:%1").arg(semServidor ? 1 : TestCluster::get().port));
        j->txtLogin()->setText(QStringLiteral("zt_ninguem"));
        j->txtPassword()->setText(QStringLiteral("errada"));
        QTest::mouseClick(j->cmdOK(), Qt::LeftButton);
        return;
    }
    }
}

ZELVANI_TEST_MAIN(TstCaixasEcra)
#include "tst_caixas_ecra.moc"
