// The application object as the program's backstop: a button's slot or a timer that lets a
// failure out leaves the program running, its window open with what was typed, and the user
// reads the failure in the program's own words (a server's failure in the error report, a lock
// wait in its sentence, memory run out as the program tells it, anything else in the run-time
// error report). After a lost connection the backstop stays silent: the reconnection tells it,
// and the same click then works.
#include "app/aplicacao_protegida.h"
#include "app/apoio_base_empresa.h"
#include "app/recupera_ligacao.h"
#include "services/espera_excedida.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "support/linhas_sql.h"
#include "support/recording_prompter.h"
#include "util/consulta.h"
#include "util/locale_numerico.h"
#include "util/memoria_esgotada.h"
#include "util/sessao.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

const QString Senha = QStringLiteral("Senha-Protegida1");
const QString NomeSu = QStringLiteral("aplicacao_protegida_su");
const QString Titulo = QStringLiteral("Viagens de Teste");

enum class Falha { Servidor, Espera, Memoria, Padrao, Outra };

const QString FalhaServidor = QStringLiteral("Processo/Validação não Executado\r\rFicheiro Não Encontrado\r\r"
                                            "[ relatorio.txt ]");

const QString InicioEspera =
    QStringLiteral("A gravação esperou demasiado e não foi feita: a tabela MovViagens está bloqueada");

[[noreturn]] void lanca(Falha f)
{
    switch (f) {
    case Falha::Servidor: throw RuntimeError(ErroNumero::FicheiroNaoEncontrado, QStringLiteral("relatorio.txt"));
    case Falha::Espera: throw EsperaExcedida(InicioEspera, {});
    case Falha::Memoria: throw std::bad_alloc();
    case Falha::Padrao: throw std::out_of_range("indice 12");
    case Falha::Outra: throw 42;
    }
    throw 0;
}

QString chamadas(const RecordingPrompter &p)
{
    QStringList r;
    for (const PromptCall &c : p.calls) {
        QString linha = c.operation + u'|' + c.titulo + u'|' + c.mensagem;
        if (c.operation == u"alertError")
            linha += u'|' + QString::number(c.errorNumber) + u'|' + c.errorDescription;
        if (c.operation == u"messageBox")
            linha += u'|' + QString::number(c.icon);
        r << linha;
    }
    return r.join(u'\n');
}

QString valor(const QSqlDatabase &db, const QString &sql) { return apoio::linhas(db, sql).value(0); }

// A screen with a field and a save button.
class Ecra final : public QWidget {
public:
    Ecra()
    {
        setWindowTitle(Titulo);
        auto *l = new QVBoxLayout(this);
        campo = new QLineEdit(this);
        campo->setObjectName(QStringLiteral("txtObservacoes"));
        gravar = new QPushButton(QStringLiteral("&Gravar"), this);
        gravar->setObjectName(QStringLiteral("cmdGravar"));
        l->addWidget(campo);
        l->addWidget(gravar);
    }
    QLineEdit *campo = nullptr;
    QPushButton *gravar = nullptr;
};

} // namespace

Q_DECLARE_METATYPE(Falha)

class TstAplicacaoProtegida : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void handlerQueFalha_data();
    void handlerQueFalha();
    void handlerDeOutroFio();
    void perdaDitaPelaReposicao();

private:
    QSqlDatabase su() const { return QSqlDatabase::database(NomeSu); }
    QSqlDatabase geral() const { return QSqlDatabase::database(LigacaoGeral, false); }

    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QString m_login;
};

void TstAplicacaoProtegida::initTestCase()
{
    QVERIFY(qobject_cast<AplicacaoProtegida *>(QCoreApplication::instance()));
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("aplicacao_protegida"));
    m_login = QStringLiteral("ap%1_eva").arg(QCoreApplication::applicationPid());
    apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_login));
    m_base->criaLogin(m_login, Senha);
    QVERIFY(TestCluster::get().superuserConnection(NomeSu, m_base->nome()).open());
}

void TstAplicacaoProtegida::cleanupTestCase()
{
    QSqlDatabase::database(NomeSu, false).close();
    QSqlDatabase::removeDatabase(NomeSu);
    m_base.reset();
    apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_login));
}

// The program's login at work: the shared connection over TCP with his password, his presence held.
void TstAplicacaoProtegida::init()
{
    EstadoLogin &e = EstadoLogin::actual();
    e = EstadoLogin();
    e.ServidorActual = QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port);
    e.BaseDadosActual = m_base->nome();
    e.UtilizadorActual = m_login;
    e.PasswordActual = Senha;
    e.TipoAutenticacao = QStringLiteral("SQL");
    e.NomeMaquina = QStringLiteral("posto1");
    Ligacao g = Ligacao::geral();
    QVERIFY(Mervo::Abre_Connexao_Local(g, 15, 15));
    QVERIFY(Mervo::Utilizador_Entrada(m_login));
}

void TstAplicacaoProtegida::cleanup()
{
    Ligacao g = Ligacao::geral();
    Mervo::Fecha_Conneccao(g);
    PesquisaTabelas::partilhado().FechaLigacaoErros();
}

void TstAplicacaoProtegida::handlerQueFalha_data()
{
    QTest::addColumn<Falha>("falha");
    QTest::addColumn<bool>("botao"); // a button's slot; else a timer of the screen's
    QTest::addColumn<QString>("chamada");
    QTest::addColumn<QString>("anomalia"); // the row the error report keeps ("" none)

    const QString servidor = FalhaServidor;
    QTest::newRow("a server's failure, a button")
        << Falha::Servidor << true << QStringLiteral("alertInfo|") + Titulo + QStringLiteral(" -> cmdGravar|") + servidor
        << Titulo + QStringLiteral("/cmdGravar");
    QTest::newRow("a server's failure, a timer")
        << Falha::Servidor << false << QStringLiteral("alertInfo|Zelvani -> tmrAvisos|") + servidor
        << QStringLiteral("Zelvani/tmrAvisos");
    QTest::newRow("a lock wait, a button")
        << Falha::Espera << true
        << QStringLiteral("alertInfo|") + EsperaExcedida::Titulo + u'|' + EsperaExcedida::texto(InicioEspera, {})
        << QString();
    QTest::newRow("memory run out, a timer")
        << Falha::Memoria << false
        << QStringLiteral("messageBox|Zelvani|") + MemoriaEsgotada::operacao() + u'|'
               + QString::number(int(IconeCaixa::Critico))
        << QString();
    QTest::newRow("a standard failure, a button")
        << Falha::Padrao << true << QStringLiteral("alertError|") + Titulo + QStringLiteral("|cmdGravar|9|indice 12")
        << QString();
    QTest::newRow("a standard failure, a timer")
        << Falha::Padrao << false << QStringLiteral("alertError|Zelvani|tmrAvisos|9|indice 12") << QString();
    QTest::newRow("anything else, a button")
        << Falha::Outra << true << QStringLiteral("alertError|") + Titulo + QStringLiteral("|cmdGravar|0|Falha não identificada.")
        << QString();
}

void TstAplicacaoProtegida::handlerQueFalha()
{
    QFETCH(Falha, falha);
    QFETCH(bool, botao);
    QFETCH(QString, chamada);
    QFETCH(QString, anomalia);
    valor(su(), QStringLiteral("DELETE FROM tabanomalias RETURNING 1"));
    RecordingPrompter prompter;
    Ecra ecra;
    ecra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ecra));
    QTest::keyClicks(ecra.campo, QStringLiteral("Meio escrito"));

    // The first run fails, the next does its work.
    int corridas = 0;
    const auto trabalho = [&corridas, falha] {
        if (corridas++ == 0)
            lanca(falha);
    };
    QObject temporizador;
    temporizador.setObjectName(QStringLiteral("tmrAvisos"));
    const auto corre = [&] {
        if (botao) {
            QTest::mouseClick(ecra.gravar, Qt::LeftButton);
            return;
        }
        QTimer::singleShot(0, &temporizador, trabalho);
        const int antes = corridas;
        QTRY_VERIFY(corridas > antes);
    };
    connect(ecra.gravar, &QPushButton::clicked, &ecra, trabalho);

    corre();
    QCOMPARE(corridas, 1);
    QCOMPARE(chamadas(prompter), chamada);
    QCOMPARE(valor(su(), QStringLiteral("SELECT coalesce(string_agg(opcao, ','), '') FROM tabanomalias")), anomalia);

    // The program goes on: the screen with what was typed, its button and the event loop at work.
    prompter.clear();
    QVERIFY(ecra.isVisible());
    QCOMPARE(ecra.campo->text(), QStringLiteral("Meio escrito"));
    corre();
    QCOMPARE(corridas, 2);
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(chamadas(prompter)));
}

// A worker's event loop whose handler lets a failure out: the worker goes on, and the failure is
// told on the window's thread, never on the worker's.
void TstAplicacaoProtegida::handlerDeOutroFio()
{
    RecordingPrompter prompter;
    QThread fio;
    QObject trabalhador;
    trabalhador.setObjectName(QStringLiteral("tmrTrabalho"));
    trabalhador.moveToThread(&fio);
    fio.start();
    const auto para = qScopeGuard([&] {
        fio.quit();
        fio.wait();
    });
    std::atomic<bool> lancou{false};
    QTimer::singleShot(0, &trabalhador, [&lancou] {
        lancou = true;
        lanca(Falha::Servidor);
    });
    while (!lancou)
        QThread::msleep(5);
    // The window's thread has not run its events yet: nothing shown.
    QThread::msleep(200);
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(chamadas(prompter)));
    QTRY_COMPARE(chamadas(prompter), QStringLiteral("alertInfo|Zelvani -> tmrTrabalho|") + FalhaServidor);

    std::atomic<bool> seguiu{false};
    QTimer::singleShot(0, &trabalhador, [&seguiu] { seguiu = true; });
    QTRY_VERIFY(seguiu);
}

// The button's work meets the shared connection gone (its session ended by the administrator):
// the backstop says nothing, the reconnection says it came back, and the same click then works.
void TstAplicacaoProtegida::perdaDitaPelaReposicao()
{
    RecordingPrompter prompter;
    QList<int> terminou;
    RecuperaLigacao recupera(GanchosRecuperacao{[](bool) {}, [&terminou](int estado) { terminou << estado; }, 30});
    Ecra ecra;
    ecra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ecra));
    QTest::keyClicks(ecra.campo, QStringLiteral("Meio escrito"));
    QString lido;
    connect(ecra.gravar, &QPushButton::clicked, &ecra, [&lido, this] {
        lido = Consulta::primeiroValor(geral(), FragmentoSql(QStringLiteral("SELECT 'gravado'"))).toString();
    });

    const QString pid = valor(geral(), QStringLiteral("SELECT pg_backend_pid()"));
    QCOMPARE(valor(su(), QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(pid)), QStringLiteral("true"));
    QTest::mouseClick(ecra.gravar, Qt::LeftButton);
    QVERIFY(lido.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!recupera.pendente(), 30'000);
    QCOMPARE(chamadas(prompter), QStringLiteral("alertInfo|") + RecuperaLigacao::Titulo + u'|' + RecuperaLigacao::TextoReposta);

    prompter.clear();
    QCOMPARE(ecra.campo->text(), QStringLiteral("Meio escrito"));
    QTest::mouseClick(ecra.gravar, Qt::LeftButton);
    QCOMPARE(lido, QStringLiteral("gravado"));
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(chamadas(prompter)));
    QVERIFY(terminou.isEmpty());
}

// The program's own application object, in place of the one QtTest's main would make.
int main(int argc, char **argv)
{
    AplicacaoProtegida app(argc, argv);
    FixaLocaleNumerico();
    TstAplicacaoProtegida tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_aplicacao_protegida.moc"
