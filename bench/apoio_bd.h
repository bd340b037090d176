#pragma once
// A database for a benchmark, opened as the shared connection. It lives on the cluster named by
// ZELVANI_TEST_CLUSTER (pgcluster.sh's state file) or, when none is named, on a throw-away
// cluster started with scripts/pgcluster.sh and stopped again at the end. That cluster is as
// durable as an office's server (fsync and synchronous_commit on); ZELVANI_BENCH_SEM_FSYNC=1
// gives the test cluster's fsync off instead, for a figure beside the durable one. The company is
// made and filled by the server's administrator; a login's work is then measured as that login
// does it (criaLoginComDireitos, entraComo: his rights, over TCP), the anchors and checks beside
// it staying the administrator's (administrador()).

#include "app/acessos_chaves.h"
#include "app/adatabase.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/locale_numerico.h"
#include "util/paginas_grandes.h"
#include "util/sessao.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include "limites.h"

#include <benchmark/benchmark.h>

#include <cstdio>

inline bool executa(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

class BaseDadosBench {
public:
    explicit BaseDadosBench(const QString &prefixo)
        : m_nome(QStringLiteral("%1_%2").arg(prefixo).arg(QCoreApplication::applicationPid())),
          m_script(QStringLiteral(ZELVANI_PASTA_FONTE "/scripts/pgcluster.sh"))
    {
        m_estado = qEnvironmentVariable("ZELVANI_TEST_CLUSTER");
        m_proprio = m_estado.isEmpty();
        if (m_proprio) {
            m_estado = m_pasta.filePath(QStringLiteral("cluster.env"));
            QProcess arranque;
            QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
            ambiente.insert(QStringLiteral("ZPG_DURAVEL"),
                            qEnvironmentVariableIntValue("ZELVANI_BENCH_SEM_FSYNC") == 1 ? QStringLiteral("0")
                                                                                          : QStringLiteral("1"));
            arranque.setProcessEnvironment(ambiente);
            arranque.setProcessChannelMode(QProcess::ForwardedChannels);
            arranque.start(QStringLiteral("bash"), {m_script, QStringLiteral("start"), m_estado});
            if (!arranque.waitForFinished(-1) || arranque.exitStatus() != QProcess::NormalExit || arranque.exitCode() != 0) {
                std::fprintf(stderr, "could not start a PostgreSQL cluster with %s\n", qPrintable(m_script));
                m_proprio = false;
                return;
            }
        }
        lerEstado();
        std::fprintf(stderr, "cluster: %s\n", m_duravel ? "durable (fsync on, synchronous_commit on)" : "fsync off");
        benchmark::AddCustomContext("cluster", m_duravel ? "duravel" : "fsync off");
        QSqlDatabase admin = ligacao(QStringLiteral("admin"), QStringLiteral("postgres"));
        if (!admin.open() || !executa(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_nome))) {
            std::fprintf(stderr, "cannot reach the cluster: %s\n", qPrintable(admin.lastError().text()));
            return;
        }
        // Made as an office's company database is: by the server's administrator at a first
        // login, owned by the owner role, its schema pass run then.
        EstadoLogin &login = EstadoLogin::actual();
        login.ServidorActual = servidor();
        login.BaseDadosActual = m_nome;
        login.TipoAutenticacao = QStringLiteral("SQL");
        login.UtilizadorActual = m_superuser;
        login.PasswordActual.clear();
        QString erro;
        if (!ADataBase::CriaBaseDados(m_nome, &erro)) {
            std::fprintf(stderr, "cannot make the company database %s: %s\n", qPrintable(m_nome), qPrintable(erro));
            return;
        }
        m_criada = true;
        QSqlDatabase db = ligacao(LigacaoGeral, m_nome);
        if (!db.open())
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(m_nome), qPrintable(db.lastError().text()));
    }

    ~BaseDadosBench()
    {
        QSqlDatabase::database(LigacaoAdministrador, false).close();
        QSqlDatabase::removeDatabase(LigacaoAdministrador);
        QSqlDatabase::database(LigacaoGeral, false).close();
        QSqlDatabase::removeDatabase(LigacaoGeral);
        if (m_criada)
            executa(QSqlDatabase::database(QStringLiteral("admin")),
                    QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_nome));
        QSqlDatabase::database(QStringLiteral("admin"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("admin"));
        if (m_proprio)
            QProcess::execute(QStringLiteral("bash"), {m_script, QStringLiteral("stop"), m_estado});
    }

    BaseDadosBench(const BaseDadosBench &) = delete;
    BaseDadosBench &operator=(const BaseDadosBench &) = delete;

    bool pronta() const { return QSqlDatabase::database(LigacaoGeral, false).isOpen(); }
    QSqlDatabase ligacao() const { return QSqlDatabase::database(LigacaoGeral); }
    const QString &nome() const { return m_nome; }
    // The cluster's state file, for a process of its own on the same cluster.
    const QString &estado() const { return m_estado; }
    // The server as the login window writes it ("socket folder:port") and its superuser.
    QString servidor() const { return QStringLiteral("%1:%2").arg(m_socket).arg(m_porta); }
    const QString &superuser() const { return m_superuser; }
    // The cluster's data folder (its write-ahead log under pg_wal).
    QString pastaDados() const { return m_pastaCluster + QStringLiteral("/data"); }
    // Whether the cluster keeps what is committed through a crash (fsync on).
    bool duravel() const { return m_duravel; }
    // A program login of this company, as the users screen makes it; false, told, on failure.
    bool criaLogin(const QString &login, const QString &senha) const
    {
        qint32 numero = 0;
        QString texto;
        if (ADataBase::CriaLoginServidor(login, senha, numero, texto))
            return true;
        std::fprintf(stderr, "cannot make the login %s: %s\n", qPrintable(login), qPrintable(texto));
        return false;
    }
    // The company database as the cluster's superuser on the socket, beside the shared connection
    // once a login works there: what the server's administrator does around the login's work
    // (the anchors, the checks). Opened at the first call.
    QSqlDatabase administrador() const
    {
        if (!QSqlDatabase::contains(LigacaoAdministrador)) {
            QSqlDatabase db = ligacao(LigacaoAdministrador, m_nome);
            if (!db.open())
                std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(m_nome), qPrintable(db.lastError().text()));
            return db;
        }
        return QSqlDatabase::database(LigacaoAdministrador);
    }
    // A program login of this company, made as the users screen makes it, with the rights rows the
    // rights editor writes: the program admitted and each of `chaves` (a screen's or a button's
    // key, ChaveEcra / ChaveBotao) allowed. False, told, on failure.
    bool criaLoginComDireitos(const QString &login, const QString &senha, const QStringList &chaves) const
    {
        if (!criaLogin(login, senha))
            return false;
        QSqlQuery q(administrador());
        for (const QString &chave : QStringList{ChaveAplicacao} + chaves) {
            q.prepare(QStringLiteral("INSERT INTO acessos (utilizador, chave, chave1, value, campotmp) VALUES (?, ?, ?, 1, 1)"));
            q.addBindValue(login);
            q.addBindValue(chave);
            q.addBindValue(chave);
            if (!q.exec()) {
                std::fprintf(stderr, "cannot give %s the right %s: %s\n", qPrintable(login), qPrintable(chave),
                             qPrintable(q.lastError().text()));
                return false;
            }
        }
        return true;
    }
    // The shared connection opened again by `login` over TCP, as his workstation's login opens it
    // (the program's session settings and group), and the session's login values his. False, told.
    bool entraComo(const QString &login, const QString &senha) const
    {
        EstadoLogin &l = EstadoLogin::actual();
        l.ServidorActual = QStringLiteral("127.0.0.1:%1").arg(m_porta);
        l.BaseDadosActual = m_nome;
        l.TipoAutenticacao = QStringLiteral("SQL");
        l.UtilizadorActual = login;
        l.PasswordActual = senha;
        l.SuperUtilizador = false;
        Ligacao geral = Ligacao::geral();
        QSqlError erro;
        if (Mervo::Abre_Connexao_Local(geral, 120, 60, true, false, true, &erro))
            return true;
        std::fprintf(stderr, "%s cannot log in over TCP: %s\n", qPrintable(login), qPrintable(erro.text()));
        return false;
    }
    // `login` with his password over TCP, as a workstation connects; not opened yet.
    QSqlDatabase pelaRede(const QString &nomeLigacao, const QString &login, const QString &senha) const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nomeLigacao);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m_porta);
        db.setUserName(login);
        db.setPassword(senha);
        db.setDatabaseName(m_nome);
        return db;
    }

private:
    void lerEstado()
    {
        QFile f(m_estado);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString l = in.readLine();
            const QString chave = l.section(u'=', 0, 0), valor = l.section(u'=', 1);
            if (chave == u"ZPG_SOCKET") m_socket = valor;
            else if (chave == u"ZPG_PORT") m_porta = valor.toInt();
            else if (chave == u"ZPG_SUPERUSER") m_superuser = valor;
            else if (chave == u"ZPG_DIR") m_pastaCluster = valor;
            else if (chave == u"ZPG_DURABLE") m_duravel = valor == u"1";
            else if (chave == u"ZPG_THROWAWAY" && valor == u"0") m_duravel = true; // a kept cluster always is
        }
    }

    QSqlDatabase ligacao(const QString &nomeLigacao, const QString &bd) const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nomeLigacao);
        db.setHostName(m_socket);
        db.setPort(m_porta);
        db.setUserName(m_superuser);
        db.setDatabaseName(bd);
        return db;
    }

    inline static const QString LigacaoAdministrador = QStringLiteral("administrador_bench");
    QString m_nome;
    QString m_script;
    QString m_estado;
    QTemporaryDir m_pasta;
    bool m_proprio = false;
    bool m_criada = false;
    QString m_socket;
    int m_porta = 0;
    QString m_superuser;
    bool m_duravel = false;
    QString m_pastaCluster;
};

// The whole run of a benchmark program on a company database of its own, logged in as the
// cluster's superuser (offscreen unless a platform is named): `prepara(bd)` fills it. The exit code.
template <typename Prepara>
int correSobreBaseDados(int argc, char **argv, const QString &prefixo, Prepara &&prepara)
{
    PaginasGrandes::pedeAoAlocador(argv); // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    benchmark::Initialize(&argc, argv);
    int resultado = 1;
    {
        BaseDadosBench bd(prefixo);
        EstadoLogin &login = EstadoLogin::actual();
        login.ServidorActual = bd.servidor();
        login.BaseDadosActual = bd.nome();
        login.TipoAutenticacao = QStringLiteral("SQL");
        login.UtilizadorActual = bd.superuser();
        resultado = correBenchmarks(bd.pronta() && prepara(bd));
    }
    benchmark::Shutdown();
    return resultado;
}
