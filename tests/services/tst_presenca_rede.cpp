// A workstation that drops off the network (no word to the server, its packets lost) loses its
// login's presence within two minutes, whether its connection was idle or the server was
// answering it. On the workstation, a statement sent into the dead network, or sent once an idle
// connection's keep-alives went unanswered, gives up as a lost connection within
// SegundosDeteccaoPosto instead of waiting as long as the network stays dead (a writer's too,
// its lock watcher connecting into the dead network meanwhile); the user reads
// the reconnection's words that the connection was cut, never libpq's, and the progress window
// says so within SegundosDeteccaoPosto of the cut, long before the reconnection stops waiting. Workstations are this binary re-invoked inside a network namespace of their
// own, joined to a server of its own by a veth pair; pulling the namespace's end of the pair
// down is the lost cable.
#include "app/recupera_ligacao.h"
#include "services/bloqueios.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "services/vigia_ligacao.h"
#include "support/processo_filho.h"
#include "support/recording_prompter.h"
#include "support/rede_isolada.h"
#include "support/test_database.h"
#include "transferencia/transferencia_dados.h"
#include "util/consulta.h"
#include "util/ligacao_perdida.h"
#include "util/locale_numerico.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <iostream>
#include <memory>
#include <string>

namespace {

const char ModoPosto[] = "--posto";
const QString Role = QStringLiteral("posto_rede");
const QString Password = QStringLiteral("Rede#2024");
constexpr qint64 LimiteMs = 120'000;
// Only to catch a hang: ten times the minute a statement into a dead network may take.
constexpr int LimiteCorteMs = 600'000;

// A workstation: opens `LigacaoGeral` to `servidor` as the program does, says "PRONTO" (or
// "SEM LIGACAO"), takes the login's presence on "VAI" ("ENTROU"/"RECUSADO"), runs a two-second
// statement on "OCUPA" ("OCUPADO" when it ends), a statement on "GRAVA" whose failure goes to the
// error box as a screen's would, and stops at "FIM".
int posto(const QString &servidor, const QString &login)
{
    RecordingPrompter prompter;
    // The reconnection as the program installs it, waiting a little for the server; asked
    // whether to try again, the user leaves.
    EstadoLogin &e = EstadoLogin::actual();
    e.ServidorActual = servidor;
    e.BaseDadosActual = QStringLiteral("postgres");
    e.UtilizadorActual = Role;
    e.PasswordActual = Password;
    e.TipoAutenticacao = QStringLiteral("SQL");
    bool terminou = false;
    // Since the last "GRAVA": the progress window's step is written as "SEM REDE <ms>" when the
    // reconnection finds the server's machine silent, "COM REDE <ms>" when it answers again.
    QElapsedTimer relogio;
    relogio.start();
    // The program's own wait before the question: the cut must be told long before it ends.
    RecuperaLigacao recupera(GanchosRecuperacao{
        .espera = {},
        .terminar = [&terminou](int) { terminou = true; },
        .semRede = [&relogio](bool semRede) {
            std::cout << (semRede ? "SEM REDE " : "COM REDE ") << relogio.elapsed() << std::endl;
        }});
    Ligacao geral = Ligacao::geral();
    QString tipo = QStringLiteral("SQL"), password = Password;
    QSqlError erro;
    if (!Mervo::Abre_Connexao(geral, servidor, QStringLiteral("postgres"), Role, password, QString(), tipo, 30, 10,
                              true, &erro)) {
        std::cout << "SEM LIGACAO " << erro.text().toStdString() << std::endl;
        return 1;
    }
    // A screen's own connection beside the shared one, as a screen opens it.
    Ligacao propria = Ligacao::nova();
    QString tipoPropria = QStringLiteral("SQL"), passwordPropria = Password;
    if (!Mervo::Abre_Connexao(propria, servidor, QStringLiteral("postgres"), Role, passwordPropria, QString(),
                              tipoPropria, 30, 10, true, &erro)) {
        std::cout << "SEM LIGACAO " << erro.text().toStdString() << std::endl;
        return 1;
    }
    // The failure in the error box, as a screen reports it; then a line "DITO <operation>|<message>"
    // for each box the user read, and "FIM DITOS".
    const auto diz = [&](const RuntimeError &erro) {
        prompter.answers = {2};
        PesquisaTabelas::partilhado().Erros(erro.number(), erro.info().description,
                                            QStringLiteral("Movimentos de Viagens"), QStringLiteral("Gravar"));
        const QDeadlineTimer fim(120'000);
        while (VigiaLigacaoPerdida::actual().pendente() && !terminou && !fim.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (const PromptCall &c : std::as_const(prompter.calls))
            std::cout << "DITO " << qPrintable(c.operation + u'|' + QString(c.mensagem).replace(u'\n', u' '))
                      << std::endl;
        prompter.calls.clear();
        std::cout << "FIM DITOS" << std::endl;
    };
    std::cout << "PRONTO" << std::endl;
    std::string linha;
    while (std::getline(std::cin, linha)) {
        if (linha == "VAI") {
            std::cout << (Mervo::Utilizador_Entrada(login) ? "ENTROU" : "RECUSADO") << std::endl;
        } else if (linha == "OCUPA") {
            QSqlQuery q(geral.bd());
            q.exec(QStringLiteral("SELECT pg_sleep(2)"));
            std::cout << "OCUPADO" << std::endl;
        }
        else if (linha == "GRAVA" || linha == "GRAVA PROPRIA" || linha == "GRAVA VIGIADA") {
            // "FALHOU <ms> PERDIDA" when the statement gave up as a lost connection, then what the
            // user reads (diz). "GRAVA VIGIADA": as a writer sends it, its lock watcher running.
            relogio.restart();
            QSqlQuery q(linha == "GRAVA PROPRIA" ? propria.bd() : geral.bd());
            try {
                const auto envia = [&] { Consulta::executa(q, FragmentoSql(QStringLiteral("SELECT pg_sleep(0)"))); };
                if (linha == "GRAVA VIGIADA")
                    Bloqueios::vigiada(geral.bd(), envia);
                else
                    envia();
                std::cout << "FEITO " << relogio.elapsed() << std::endl;
            } catch (const RuntimeError &erro) {
                std::cout << "FALHOU " << relogio.elapsed() << ' '
                          << (ligacaoPerdida(q.driver(), q.lastError()) ? "PERDIDA" : "OUTRA") << std::endl;
                diz(erro);
            }
        }
        else if (linha == "CARGA") {
            // Rows streamed to the server on the screen's own connection as a table restore
            // streams them, without end: "A CARREGAR" once a few megabytes went, then "FALHOU
            // PERDIDA|<text>" when the stream gives up, and what the user reads (diz).
            try {
                TransferenciaDados::Carga carga(propria.bd(), QStringLiteral("fluxo"),
                                                {QStringLiteral("id"), QStringLiteral("texto")});
                QByteArray bloco;
                for (qint64 i = 1, blocos = 0;; ++i) {
                    bloco += QByteArray::number(i) + "\tuma linha a caminho do servidor\n";
                    if (bloco.size() < 1 << 16)
                        continue;
                    carga.linhasTexto(bloco);
                    bloco.clear();
                    if (++blocos == 64) {
                        std::cout << "A CARREGAR" << std::endl;
                        relogio.restart();
                    }
                }
            } catch (const RuntimeError &erro) {
                std::cout << "FALHOU " << (ligacaoPerdida(propria.bd().driver(), QSqlError()) ? "PERDIDA|" : "OUTRA|")
                          << qPrintable(erro.info().description) << std::endl;
                diz(erro);
            }
        }
        else if (linha == "FIM")
            break;
    }
    return 0;
}

class Posto {
public:
    Posto(const QString &ns, const QString &servidor, const QString &login) : m_p(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), ns,
                                    QCoreApplication::applicationFilePath(), QString::fromLatin1(ModoPosto), servidor,
                                    login}) {}

    QString linha(int ms = 30000) { return m_p.linha(ms); }
    void manda(const char *comando) { m_p.manda(comando); }
    QString pergunta(const char *comando)
    {
        manda(comando);
        return linha();
    }

private:
    ProcessoFilho m_p;
};

QVariant valor(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(LigacaoGeral, false));
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}

} // namespace

class TstPresencaRede : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void postoQuePerdeARedeLibertaOLogin();
    void gravacaoNumaRedeCortadaDesiste_data();
    void gravacaoNumaRedeCortadaDesiste();
    void cargaNumaRedeCortadaDesiste();
};

void TstPresencaRede::postoQuePerdeARedeLibertaOLogin()
{
    RedeIsolada rede;
    bool semNamespace = false;
    const QString falha = rede.prepara(semNamespace);
    if (semNamespace)
        QSKIP(qPrintable(falha + QStringLiteral("; the lost workstation is not tested")));
    QVERIFY2(falha.isEmpty(), qPrintable(falha));

    // This process is the other workstation, on the server's own socket.
    RecordingPrompter prompter;
    Ligacao geral = Ligacao::geral();
    QString tipo = QStringLiteral("SQL"), nada;
    QVERIFY(Mervo::Abre_Connexao(geral, rede.servidorLocal(), QStringLiteral("postgres"), rede.superuser(), nada,
                                 QString(), tipo, 30, 10));
    valor(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(Role, Password));
    // The workstations work on the server's own database, closed to logins but this one.
    valor(QStringLiteral("GRANT CONNECT ON DATABASE postgres TO %1").arg(Role));

    // One workstation idle, the other waiting for the server's answer when the cable goes.
    const QString parada = QStringLiteral("posto_parado"), ocupada = QStringLiteral("posto_ocupado");
    Posto postoParado(rede.ns(), rede.servidorRede(), parada);
    Posto postoOcupado(rede.ns(), rede.servidorRede(), ocupada);
    for (Posto *p : {&postoParado, &postoOcupado}) {
        QCOMPARE(p->linha(), QStringLiteral("PRONTO"));
        QCOMPARE(p->pergunta("VAI"), QStringLiteral("ENTROU"));
    }
    QCOMPARE(valor(QStringLiteral("SELECT string_agg(DISTINCT host(client_addr), ',') FROM pg_stat_activity "
                                  "WHERE usename = '%1'")
                       .arg(Role))
                 .toString(),
             rede.ipPosto());
    for (const QString &login : {parada, ocupada}) {
        QCOMPARE(Mervo::Utilizador_EmUso(login), Mervo::EstadoPresenca::EmUso);
        QVERIFY(!Mervo::Utilizador_Entrada(login));
    }

    postoOcupado.manda("OCUPA");
    QTest::qWait(500);
    QVERIFY(rede.cortaCabo());
    QElapsedTimer relogio;
    relogio.start();
    QStringList presentes{parada, ocupada};
    qint64 ultimaMs = 0;
    while (!presentes.isEmpty() && relogio.elapsed() < LimiteMs + 5000) {
        QTest::qWait(1000);
        for (const QString &login : QStringList(presentes)) {
            const Mervo::EstadoPresenca e = Mervo::Utilizador_EmUso(login);
            QVERIFY(e != Mervo::EstadoPresenca::Desconhecido);
            if (e == Mervo::EstadoPresenca::Livre) {
                ultimaMs = relogio.elapsed();
                qInfo("%s: presence freed %lld ms after the cable was cut", qPrintable(login), ultimaMs);
                presentes.removeOne(login);
            }
        }
    }
    QVERIFY2(presentes.isEmpty(), qPrintable(QStringLiteral("still present after %1 ms: %2")
                                                 .arg(relogio.elapsed())
                                                 .arg(presentes.join(u' '))));
    QVERIFY2(ultimaMs <= LimiteMs, qPrintable(QStringLiteral("%1 ms").arg(ultimaMs)));
    // Another workstation now gets in with those logins.
    for (const QString &login : {parada, ocupada}) {
        QVERIFY(Mervo::Utilizador_Entrada(login));
        Mervo::Utilizador_Saida(login);
    }
    QVERIFY(prompter.calls.isEmpty());

    Mervo::Fecha_Conneccao(geral);
}

void TstPresencaRede::gravacaoNumaRedeCortadaDesiste_data()
{
    QTest::addColumn<bool>("buracoNegro");
    QTest::addColumn<bool>("ecra");
    QTest::addColumn<bool>("vigiada");
    // The workstation's own link down: its kernel refuses at once.
    QTest::newRow("cabo") << false << false << false;
    // Somewhere on the way: the workstation's packets vanish without a word.
    QTest::newRow("buraco negro") << true << false << false;
    // The statement on a screen's own connection, the shared one idle meanwhile.
    QTest::newRow("buraco negro, ecrã") << true << true << false;
    // A writer's statement, the lock watcher connecting into the dead network at half the bound:
    // the save's end never waits for that connect.
    QTest::newRow("buraco negro, gravação vigiada") << true << false << true;
}

void TstPresencaRede::gravacaoNumaRedeCortadaDesiste()
{
    QFETCH(bool, buracoNegro);
    QFETCH(bool, ecra);
    QFETCH(bool, vigiada);
    const char *const grava = vigiada ? "GRAVA VIGIADA" : ecra ? "GRAVA PROPRIA" : "GRAVA";
    RedeIsolada rede;
    bool semNamespace = false;
    const QString falha = rede.prepara(semNamespace);
    if (semNamespace)
        QSKIP(qPrintable(falha + QStringLiteral("; the cut network is not tested")));
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    RecordingPrompter prompter;
    {
        Ligacao geral = Ligacao::geral();
        QString tipo = QStringLiteral("SQL"), nada;
        QVERIFY(Mervo::Abre_Connexao(geral, rede.servidorLocal(), QStringLiteral("postgres"), rede.superuser(), nada,
                                     QString(), tipo, 30, 10));
        valor(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(Role, Password));
        valor(QStringLiteral("GRANT CONNECT ON DATABASE postgres TO %1").arg(Role));
        Mervo::Fecha_Conneccao(geral);
    }

    // One workstation sends at once into the cut network; the other stays idle for the bound,
    // its keep-alives unanswered, and sends then.
    Posto enviaJa(rede.ns(), rede.servidorRede(), QStringLiteral("posto_corte"));
    Posto parado(rede.ns(), rede.servidorRede(), QStringLiteral("posto_corte_parado"));
    QCOMPARE(enviaJa.linha(), QStringLiteral("PRONTO"));
    QCOMPARE(parado.linha(), QStringLiteral("PRONTO"));
    QVERIFY(buracoNegro ? rede.buracoNegro() : rede.cortaCabo());
    QElapsedTimer relogio;
    relogio.start();
    enviaJa.manda(grava);
    const QString resposta = enviaJa.linha(LimiteCorteMs);
    qInfo("a statement into the cut network: \"%s\" (%lld ms here)", qPrintable(resposta), relogio.elapsed());
    QVERIFY2(resposta.startsWith(u"FALHOU ") && resposta.endsWith(u" PERDIDA"), qPrintable(resposta));
    QVERIFY2(resposta.section(u' ', 1, 1).toLongLong() <= VigiaLigacao::SegundosDeteccaoPosto * 1000,
             qPrintable(resposta));
    // The progress window says at once that the server does not answer on the network, within the
    // bound of the cut itself, while the reconnection goes on waiting.
    const QString dito = enviaJa.linha();
    const qint64 ditoMs = relogio.elapsed();
    qInfo("the progress window told the cut %lld ms after it: \"%s\"", ditoMs, qPrintable(dito));
    QVERIFY2(dito.startsWith(u"SEM REDE "), qPrintable(dito));
    QVERIFY2(ditoMs <= VigiaLigacao::SegundosDeteccaoPosto * 1000, qPrintable(QString::number(ditoMs)));
    // The error box stays silent: the reconnection finds no server and says the connection was cut.
    QCOMPARE(enviaJa.linha(120'000), QStringLiteral("DITO alertYesNo|") + RecuperaLigacao::TextoCortada);
    QCOMPARE(enviaJa.linha(), QStringLiteral("FIM DITOS"));

    const qint64 espera = VigiaLigacao::SegundosDeteccaoPosto * 1000 - relogio.elapsed();
    if (espera > 0)
        QTest::qWait(int(espera));
    relogio.restart();
    parado.manda(grava);
    const QString respostaParado = parado.linha(LimiteCorteMs);
    qInfo("a statement on a connection idle since the cut, %d s later: \"%s\" (%lld ms here)",
          VigiaLigacao::SegundosDeteccaoPosto, qPrintable(respostaParado), relogio.elapsed());
    // Found by its keep-alives meanwhile: it fails at once (a margin for a loaded machine).
    QVERIFY2(respostaParado.startsWith(u"FALHOU ") && respostaParado.endsWith(u" PERDIDA")
                 && respostaParado.section(u' ', 1, 1).toLongLong() < VigiaLigacao::PostoSegundosSemResposta * 1000 / 2,
             qPrintable(respostaParado));
    const QString ditoParado = parado.linha();
    QVERIFY2(ditoParado.startsWith(u"SEM REDE ")
                 && ditoParado.section(u' ', 2, 2).toLongLong() <= VigiaLigacao::SegundosDeteccaoPosto * 1000,
             qPrintable(ditoParado));
    QCOMPARE(parado.linha(120'000), QStringLiteral("DITO alertYesNo|") + RecuperaLigacao::TextoCortada);
    QCOMPARE(parado.linha(), QStringLiteral("FIM DITOS"));
    QVERIFY(prompter.calls.isEmpty());
}

// A stream of rows runs without the user timeout (a server that stops reading is waited for):
// a network that drops everything in the middle of it is still found within the workstation's
// bound, by the stream asking the server's machine, and told as a lost connection.
void TstPresencaRede::cargaNumaRedeCortadaDesiste()
{
    RedeIsolada rede;
    bool semNamespace = false;
    const QString falha = rede.prepara(semNamespace);
    if (semNamespace)
        QSKIP(qPrintable(falha + QStringLiteral("; the cut network is not tested")));
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    RecordingPrompter prompter;
    {
        Ligacao geral = Ligacao::geral();
        QString tipo = QStringLiteral("SQL"), nada;
        QVERIFY(Mervo::Abre_Connexao(geral, rede.servidorLocal(), QStringLiteral("postgres"), rede.superuser(), nada,
                                     QString(), tipo, 30, 10));
        valor(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(Role, Password));
        valor(QStringLiteral("GRANT CONNECT ON DATABASE postgres TO %1").arg(Role));
        valor(QStringLiteral("CREATE TABLE fluxo (id bigint, texto text)"));
        valor(QStringLiteral("GRANT INSERT ON fluxo TO %1").arg(Role));
        Mervo::Fecha_Conneccao(geral);
    }

    Posto posto(rede.ns(), rede.servidorRede(), QStringLiteral("posto_carga"));
    QCOMPARE(posto.linha(), QStringLiteral("PRONTO"));
    QCOMPARE(posto.pergunta("CARGA"), QStringLiteral("A CARREGAR"));
    QVERIFY(rede.buracoNegro());
    QElapsedTimer relogio;
    relogio.start();
    const QString resposta = posto.linha(LimiteCorteMs);
    qInfo("a stream into the cut network: \"%s\" (%lld ms after the cut)", qPrintable(resposta), relogio.elapsed());
    QCOMPARE(resposta, QStringLiteral("FALHOU PERDIDA|COPY: ") + VigiaLigacao::FluxoParaServidor::TextoCortado);
    QVERIFY2(relogio.elapsed() <= VigiaLigacao::PostoSegundosSemResposta * 1000, qPrintable(resposta));
    // The error box hands it to the reconnection, whose progress window says so within the bound
    // of the cut: the shared connection, idle meanwhile, is not left to find it on its own.
    const QString dito = posto.linha();
    qInfo("the progress window told the cut %lld ms after it: \"%s\"", relogio.elapsed(), qPrintable(dito));
    QVERIFY2(dito.startsWith(u"SEM REDE "), qPrintable(dito));
    QVERIFY2(relogio.elapsed() <= VigiaLigacao::SegundosDeteccaoPosto * 1000, qPrintable(dito));
    QCOMPARE(posto.linha(120'000), QStringLiteral("DITO alertYesNo|") + RecuperaLigacao::TextoCortada);
    QCOMPARE(posto.linha(), QStringLiteral("FIM DITOS"));
    QVERIFY(prompter.calls.isEmpty());
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], ModoPosto) == 0) {
        QCoreApplication app(argc, argv);
        FixaLocaleNumerico();
        return posto(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    // Each cut case waits out the reconnection's own 30 s twice: QtTest's five minutes per
    // function are too few for the table of them.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(LimiteCorteMs));
    QCoreApplication app(argc, argv);
    FixaLocaleNumerico();
    TstPresencaRede tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_presenca_rede.moc"
