// A login's presence on a company database belongs to that login's own program session. A
// clerk with a database client and his own password (a login made by the program, over TCP)
// takes a colleague's key of the earlier programs, squats the presence keys, calls the server's
// functions in the colleague's name or touches their table: the colleague still gets in, and
// once in cannot be thrown out. Two workstations of one login are still refused, a dead
// workstation's presence is free again, an entry rolled back with its transaction stays, one
// made before the administrator's pass still counts after it, and leaving never makes the
// server warn. Workstations are this binary re-invoked, each a program
// connection of its own login.
#include "app/adatabase.h"
#include "app/apoio_base_empresa.h"
#include "services/espera_excedida.h"
#include "services/mervo.h"
#include "services/presenca_servidor.h"
#include "support/avisos_servidor.h"
#include "support/processo_filho.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/locale_numerico.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include <iostream>
#include <memory>
#include <string>

namespace {

const char ModoPosto[] = "--posto";

QString servidorTcp() { return QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port); }

// A workstation: `LigacaoGeral` of `login` over TCP, as the program opens it, on the computer
// `posto`. Says "PRONTO" (or "SEM LIGACAO"), then answers each line: "VAI" -> Utilizador_Entrada
// ("ENTROU"/"RECUSADO"), "VAI DESFEITO" -> the same inside a transaction rolled back, "SAIR" ->
// Utilizador_Saida ("SAIU", or "AVISO <text>" when the server warned), "PID" -> its backend's
// pid; "FIM" ends it.
int posto(const QString &base, const QString &login, const QString &senha, const QString &nomePosto)
{
    Ligacao geral = Ligacao::geral();
    QString tipo = QStringLiteral("SQL"), password = senha;
    QSqlError erro;
    if (!Mervo::Abre_Connexao(geral, servidorTcp(), base, login, password, QString(), tipo, 30, 10, true, &erro)) {
        std::cout << "SEM LIGACAO " << erro.text().toStdString() << std::endl;
        return 1;
    }
    EstadoLogin::actual().UtilizadorActual = login;
    EstadoLogin::actual().NomeMaquina = nomePosto;
    const AvisosServidor avisos(geral.bd());
    std::cout << "PRONTO" << std::endl;
    std::string linha;
    while (std::getline(std::cin, linha)) {
        if (linha == "VAI") {
            std::cout << (Mervo::Utilizador_Entrada(login) ? "ENTROU" : "RECUSADO") << std::endl;
        } else if (linha == "VAI DESFEITO") {
            QSqlDatabase db = geral.bd();
            db.transaction();
            const bool entrou = Mervo::Utilizador_Entrada(login);
            db.rollback();
            std::cout << (entrou ? "ENTROU" : "RECUSADO") << std::endl;
        } else if (linha == "SAIR") {
            Mervo::Utilizador_Saida(login);
            std::cout << (avisos.textos().isEmpty() ? QStringLiteral("SAIU")
                                                    : QStringLiteral("AVISO ") + avisos.textos().join(u' '))
                             .toStdString()
                      << std::endl;
        } else if (linha == "PID") {
            QSqlQuery q(geral.bd());
            std::cout << (q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next() ? q.value(0).toInt() : 0)
                      << std::endl;
        } else if (linha == "FIM") {
            break;
        }
    }
    Mervo::Fecha_Conneccao(geral);
    return 0;
}

class Posto {
public:
    Posto(const QString &base, const QString &login, const QString &senha, const QString &nomePosto)
        : m_p(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ModoPosto), base, login, senha, nomePosto})
    {
    }
    QString linha() { return m_p.linha(30000); }
    void manda(const char *comando) { m_p.manda(comando); }
    QString pergunta(const char *comando)
    {
        manda(comando);
        return linha();
    }
    void mata() { m_p.mata(); }

private:
    ProcessoFilho m_p;
};

QSqlDatabase geral() { return QSqlDatabase::database(LigacaoGeral, false); }

} // namespace

class TstPresencaColegas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void colegaNaoTomaNemTiraAPresenca_data();
    void colegaNaoTomaNemTiraAPresenca();
    void duasEstacoesDoMesmoLogin();
    void entradaDesfeitaFicaPresente();
    void entradaAntesDaPassagem();
    void postoDeCadaSessao();

private:
    QString ana() const { return m_prefixo + QStringLiteral("ana"); }
    QString clerk() const { return m_prefixo + QStringLiteral("clerk"); }
    // A database client of the clerk over TCP with his password, as a plain connection.
    QSqlDatabase clienteDoClerk(const QString &nome) const;
    void fechaCliente(const QString &nome) const;
    // Waits until nobody holds the login's presence (a killed client's backend ends a moment
    // after the server notices).
    Mervo::EstadoPresenca esperaLivre(const QString &login) const;

    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QString m_prefixo;
    const QString m_senha = QStringLiteral("Senha-") + QUuid::createUuid().toString(QUuid::Id128);
};

QSqlDatabase TstPresencaColegas::clienteDoClerk(const QString &nome) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(TestCluster::get().port);
    db.setDatabaseName(m_base->nome());
    db.setUserName(clerk());
    db.setPassword(m_senha);
    if (!db.open())
        qFatal("the clerk cannot connect: %s", qPrintable(db.lastError().text()));
    return db;
}

void TstPresencaColegas::fechaCliente(const QString &nome) const
{
    QSqlDatabase::database(nome, false).close();
    QSqlDatabase::removeDatabase(nome);
}

Mervo::EstadoPresenca TstPresencaColegas::esperaLivre(const QString &login) const
{
    Mervo::EstadoPresenca e = Mervo::Utilizador_EmUso(login);
    for (QDeadlineTimer prazo(15000); e == Mervo::EstadoPresenca::EmUso && !prazo.hasExpired();
         e = Mervo::Utilizador_EmUso(login))
        QTest::qWait(50);
    return e;
}

void TstPresencaColegas::initTestCase()
{
    m_prefixo = QStringLiteral("pc%1_").arg(QCoreApplication::applicationPid());
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("presenca_colegas"));

    // The logins as the users screen makes them, by the server's administrator.
    RecordingPrompter prompter;
    const TestCluster &c = TestCluster::get();
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.UtilizadorActual = c.superuser;
    l.BaseDadosActual = m_base->nome();
    for (const QString &login : {ana(), clerk()}) {
        qint32 errNo = 0;
        QString erro;
        QVERIFY2(ADataBase::CriaLoginServidor(login, m_senha, errNo, erro), qPrintable(erro));
    }
    QVERIFY(prompter.calls.isEmpty());

    // This process looks on as the server's administrator.
    QSqlDatabase db = c.superuserConnection(LigacaoGeral, m_base->nome());
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
}

void TstPresencaColegas::cleanupTestCase()
{
    geral().close();
    QSqlDatabase::removeDatabase(LigacaoGeral);
    m_base.reset();
    for (const QString &login : {ana(), clerk()})
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
}

void TstPresencaColegas::init() { QCOMPARE(Mervo::Utilizador_EmUso(ana()), Mervo::EstadoPresenca::Livre); }

void TstPresencaColegas::colegaNaoTomaNemTiraAPresenca_data()
{
    // What the clerk runs, in a transaction he keeps open, before his colleague comes in
    // (%1: her login).
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("recusado");
    // The server's lock functions are no login's to call in a company database.
    QTest::newRow("a chave dos programas anteriores")
        << "SELECT pg_advisory_lock(hashtextextended(lower('%1'), 0))" << true;
    QTest::newRow("a chave anterior até ao fim da transacção")
        << "SELECT pg_advisory_xact_lock(hashtextextended(lower('%1'), 0))" << true;
    QTest::newRow("chaves de presença ao acaso")
        << "SELECT count(pg_advisory_lock(23127, k)) FROM generate_series(-300, 300) k" << true;
    QTest::newRow("entrar em nome da colega") << "SELECT zelvani_logins.presenca_entra('%1', 'POSTO-CLERK')" << true;
    QTest::newRow("entrar em nome da colega noutra grafia")
        << "SELECT zelvani_logins.presenca_entra(upper('%1'), 'POSTO-CLERK')" << true;
    QTest::newRow("ler quem está presente") << "SELECT * FROM zelvani_logins.presencas" << true;
    QTest::newRow("registar-se no lugar da colega")
        << "INSERT INTO zelvani_logins.presencas (login, pid) VALUES ('%1', pg_backend_pid())" << true;
    QTest::newRow("trancar a linha da colega")
        << "SELECT 1 FROM zelvani_logins.presencas WHERE login = '%1' FOR UPDATE" << true;
    QTest::newRow("trancar a tabela") << "LOCK TABLE zelvani_logins.presencas" << true;
    QTest::newRow("a função interna") << "SELECT zelvani_logins.sessoes_presentes('%1')" << true;
}

void TstPresencaColegas::colegaNaoTomaNemTiraAPresenca()
{
    QFETCH(QString, sql);
    QFETCH(bool, recusado);
    RecordingPrompter prompter;
    const QString ataque = QStringLiteral("ataque"), outro = QStringLiteral("outro");
    {
        QSqlDatabase cliente = clienteDoClerk(ataque);
        QVERIFY(cliente.transaction());
        QSqlQuery q(cliente);
        QCOMPARE(q.exec(QString(sql).replace(QStringLiteral("%1"), ana())), !recusado);
        if (recusado)
            QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("42501"));

        // Nobody is present for her, and she gets in.
        QCOMPARE(Mervo::Utilizador_EmUso(ana()), Mervo::EstadoPresenca::Livre);
        Posto posto(m_base->nome(), ana(), m_senha, QStringLiteral("POSTO-ANA"));
        QCOMPARE(posto.linha(), QStringLiteral("PRONTO"));
        QCOMPARE(posto.pergunta("VAI"), QStringLiteral("ENTROU"));
        QCOMPARE(Mervo::Utilizador_EmUso(ana()), Mervo::EstadoPresenca::EmUso);

        // Once in, another session of the clerk cannot end her presence.
        {
            QSqlDatabase segundo = clienteDoClerk(outro);
            QSqlQuery s(segundo);
            QVERIFY2(s.exec(QStringLiteral("SELECT zelvani_logins.presenca_sai('%1')").arg(ana())),
                     qPrintable(s.lastError().text()));
            QVERIFY(!s.exec(QStringLiteral("SELECT pg_advisory_unlock_all()")));
            QCOMPARE(s.lastError().nativeErrorCode(), QStringLiteral("42501"));
            QVERIFY(s.exec(QStringLiteral("SELECT zelvani_logins.presenca_em_uso('%1')").arg(ana())) && s.next());
            QVERIFY(s.value(0).toBool());
        }
        fechaCliente(outro);
        QCOMPARE(Mervo::Utilizador_EmUso(ana()), Mervo::EstadoPresenca::EmUso);

        // She leaves when she wants to, twice without a warning.
        QCOMPARE(posto.pergunta("SAIR"), QStringLiteral("SAIU"));
        QCOMPARE(posto.pergunta("SAIR"), QStringLiteral("SAIU"));
        QCOMPARE(Mervo::Utilizador_EmUso(ana()), Mervo::EstadoPresenca::Livre);
        posto.manda("FIM");
        QVERIFY(cliente.rollback());
    }
    fechaCliente(ataque);
    QVERIFY(prompter.calls.isEmpty());
}

void TstPresencaColegas::duasEstacoesDoMesmoLogin()
{
    RecordingPrompter prompter;
    std::vector<std::unique_ptr<Posto>> postos;
    for (int i = 0; i < 4; ++i)
        postos.push_back(std::make_unique<Posto>(m_base->nome(), ana(), m_senha, QStringLiteral("POSTO-%1").arg(i)));
    for (auto &p : postos)
        QCOMPARE(p->linha(), QStringLiteral("PRONTO"));
    // All at once: one gets in.
    for (auto &p : postos)
        p->manda("VAI");
    int vencedor = -1;
    for (int i = 0; i < int(postos.size()); ++i) {
        const QString r = postos[size_t(i)]->linha();
        QVERIFY2(r == u"ENTROU" || r == u"RECUSADO", qPrintable(r));
        if (r == u"ENTROU") {
            QCOMPARE(vencedor, -1);
            vencedor = i;
        }
    }
    QVERIFY(vencedor >= 0);
    Posto &outro = *postos[size_t(vencedor == 0 ? 1 : 0)];
    QCOMPARE(outro.pergunta("VAI"), QStringLiteral("RECUSADO"));

    // The winner's workstation dies without a word: its presence goes with its connection.
    postos[size_t(vencedor)]->mata();
    QCOMPARE(esperaLivre(ana()), Mervo::EstadoPresenca::Livre);
    QCOMPARE(outro.pergunta("VAI"), QStringLiteral("ENTROU"));
    QCOMPARE(Mervo::Utilizador_EmUso(ana()), Mervo::EstadoPresenca::EmUso);
    QCOMPARE(outro.pergunta("SAIR"), QStringLiteral("SAIU"));
    for (auto &p : postos)
        p->manda("FIM");
    QVERIFY(prompter.calls.isEmpty());
}

void TstPresencaColegas::entradaDesfeitaFicaPresente()
{
    Posto um(m_base->nome(), ana(), m_senha, QStringLiteral("POSTO-1"));
    Posto dois(m_base->nome(), ana(), m_senha, QStringLiteral("POSTO-2"));
    QCOMPARE(um.linha(), QStringLiteral("PRONTO"));
    QCOMPARE(dois.linha(), QStringLiteral("PRONTO"));
    QCOMPARE(um.pergunta("VAI DESFEITO"), QStringLiteral("ENTROU"));
    QCOMPARE(Mervo::Utilizador_EmUso(ana()), Mervo::EstadoPresenca::EmUso);
    QCOMPARE(dois.pergunta("VAI"), QStringLiteral("RECUSADO"));
    QCOMPARE(um.pergunta("SAIR"), QStringLiteral("SAIU"));
    QCOMPARE(dois.pergunta("VAI"), QStringLiteral("ENTROU"));
    QCOMPARE(dois.pergunta("SAIR"), QStringLiteral("SAIU"));
    um.manda("FIM");
    dois.manda("FIM");
}

void TstPresencaColegas::entradaAntesDaPassagem()
{
    // A database the administrator's pass has not given the functions yet (nor taken the server's
    // lock functions from the logins): she comes in with the earlier programs' key.
    QSqlQuery q(geral());
    QVERIFY(q.exec(QStringLiteral("DROP FUNCTION zelvani_logins.presenca_entra(text, text)")));
    QVERIFY(q.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION pg_try_advisory_lock(bigint), pg_advisory_unlock(bigint) "
                                  "TO PUBLIC")));
    QCOMPARE(PresencaServidor::existe(geral()), std::optional<bool>(false));
    Posto antes(m_base->nome(), ana(), m_senha, QStringLiteral("POSTO-1"));
    QCOMPARE(antes.linha(), QStringLiteral("PRONTO"));
    QCOMPARE(antes.pergunta("VAI"), QStringLiteral("ENTROU"));

    // After the pass her session still holds the login, and leaves it without a warning.
    const auto r = ADataBase::ActualizaEstrutura(Ligacao::geral(), true);
    QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Feita, qPrintable(r.erro));
    QCOMPARE(PresencaServidor::existe(geral()), std::optional<bool>(true));
    QVERIFY(q.exec(QStringLiteral("SELECT has_function_privilege('%1', 'pg_try_advisory_lock(bigint)', 'EXECUTE')")
                       .arg(clerk()))
            && q.next());
    QVERIFY(!q.value(0).toBool());
    QCOMPARE(Mervo::Utilizador_EmUso(ana()), Mervo::EstadoPresenca::EmUso);
    Posto depois(m_base->nome(), ana(), m_senha, QStringLiteral("POSTO-2"));
    QCOMPARE(depois.linha(), QStringLiteral("PRONTO"));
    QCOMPARE(depois.pergunta("VAI"), QStringLiteral("RECUSADO"));
    QCOMPARE(antes.pergunta("SAIR"), QStringLiteral("SAIU"));
    QCOMPARE(Mervo::Utilizador_EmUso(ana()), Mervo::EstadoPresenca::Livre);
    QCOMPARE(depois.pergunta("VAI"), QStringLiteral("ENTROU"));
    QCOMPARE(depois.pergunta("SAIR"), QStringLiteral("SAIU"));
    antes.manda("FIM");
    depois.manda("FIM");
}

// Her program names its workstation as anybody may type it (the chefe's, here): the server's
// view of where she connects from comes first, that name only beside it.
void TstPresencaColegas::postoDeCadaSessao()
{
    Posto posto(m_base->nome(), ana(), m_senha, QStringLiteral("POSTO-DO-CHEFE"));
    QCOMPARE(posto.linha(), QStringLiteral("PRONTO"));
    QCOMPARE(posto.pergunta("VAI"), QStringLiteral("ENTROU"));
    const int pidAna = posto.pergunta("PID").toInt();
    QVERIFY(pidAna > 0);
    const QString nome = QStringLiteral("cliente");
    {
        // Asked by a plain login: the clerk's own client has no workstation the server knows, only
        // the address it sees it at, outside the program.
        QSqlDatabase cliente = clienteDoClerk(nome);
        QSqlQuery q(cliente);
        QVERIFY(q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next());
        const int pidClerk = q.value(0).toInt();
        using T = PresencaServidor::Titular;
        const QList<T> titulares = PresencaServidor::identifica(cliente, {pidAna, pidClerk, pidAna});
        QCOMPARE(titulares, (QList<T>{T{ana(), QStringLiteral("POSTO-DO-CHEFE"), QStringLiteral("127.0.0.1")},
                                      T{clerk(), QString(), QStringLiteral("127.0.0.1"), true}}));
        QCOMPARE(EsperaExcedida::texto(QStringLiteral("A gravação esperou demasiado"), titulares),
                 QStringLiteral("A gravação esperou demasiado pelos utilizadores ") + ana()
                     + QStringLiteral(" (no posto 127.0.0.1, que se identifica como POSTO-DO-CHEFE) e ") + clerk()
                     + QStringLiteral(" (no endereço 127.0.0.1, fora do programa). Tente novamente."));
        // Once she has left, her session is the server's alone to tell: outside the program.
        QCOMPARE(posto.pergunta("SAIR"), QStringLiteral("SAIU"));
        QCOMPARE(PresencaServidor::identifica(cliente, {pidAna}),
                 (QList<T>{T{ana(), QString(), QStringLiteral("127.0.0.1"), true}}));
        posto.manda("FIM");
        QCOMPARE(PresencaServidor::identifica(cliente, {0}), QList<T>());
    }
    fechaCliente(nome);
}

int main(int argc, char **argv)
{
    if (argc == 6 && qstrcmp(argv[1], ModoPosto) == 0) {
        QCoreApplication app(argc, argv);
        FixaLocaleNumerico();
        return posto(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                     QString::fromLocal8Bit(argv[5]));
    }
    QCoreApplication app(argc, argv);
    FixaLocaleNumerico();
    TstPresencaColegas tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_presenca_colegas.moc"
