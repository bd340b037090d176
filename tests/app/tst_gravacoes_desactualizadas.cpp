// Two administrators at two desks over the one general-parameters row, one login's rights and the
// copies' schedule: whoever saves second over what he read before the other's save is refused
// with the master screens' sentence, in either order, and nothing of the first save is undone;
// read again, his save goes through. Each desk is a program login on a connection of its own.
#include "apoio_base_empresa.h"
#include "apoio_direitos.h"
#include "support/main_teste.h"

#include "app/acessos_arvore.h"
#include "app/acessos_chaves.h"
#include "app/acessos_editor_dados.h"
#include "app/param_geral_dados.h"
#include "app/segurancas_configura_dados.h"
#include "util/registo_alterado.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

enum class Ecra { ParamGeral, Direitos, Agenda };

const QString Alvo = QStringLiteral("ana_alvo");
const QStringList ChavesAlvo{QStringLiteral("Zelvani/frmA"), QStringLiteral("Zelvani/frmB"),
                             QStringLiteral("Zelvani/frmC")};

// A desk's save of what it showed, with its own change (desk n's).
using Gravacao = std::function<void(const QSqlDatabase &, int)>;

// One screen at a desk: its read (the save it then offers) and what is stored, as text.
struct Secretaria {
    std::function<Gravacao(const QSqlDatabase &)> le;
    std::function<QString(const QSqlDatabase &)> guardado;
};

QString valor(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.value(0).toString();
}

Secretaria secretaria(Ecra ecra)
{
    switch (ecra) {
    case Ecra::ParamGeral:
        return {[](const QSqlDatabase &db) -> Gravacao {
                    const ParamGeral::Linha lida = *ParamGeral::ler(db);
                    return [lida](const QSqlDatabase &db, int n) {
                        ParamGeral::Linha l = lida;
                        l.EmpresaMorada = QStringLiteral("Rua %1").arg(n);
                        ParamGeral::gravar(db, l, lida.versao);
                    };
                },
                [](const QSqlDatabase &db) { return valor(db, QStringLiteral("SELECT empresa_morada FROM paramgeral")); }};
    case Ecra::Direitos:
        return {[](const QSqlDatabase &db) -> Gravacao {
                    const QList<LinhaAcesso> lidas = AcessosEditor::linhas(db, Alvo);
                    // Every row as shown, desk n's key ticked.
                    return [lidas](const QSqlDatabase &db, int n) {
                        QList<AcessosEditor::ValorAcesso> valores;
                        for (const LinhaAcesso &l : lidas)
                            valores << AcessosEditor::ValorAcesso{l.chave, l.chave == ChavesAlvo.at(n) || l.value.toInt() == 1};
                        AcessosEditor::grava(db, Alvo, valores, AcessosEditor::versao(lidas));
                    };
                },
                [](const QSqlDatabase &db) {
                    return valor(db, QStringLiteral("SELECT string_agg(chave || '=' || value, ',' ORDER BY chave) "
                                                    "FROM acessos WHERE utilizador = '%1'").arg(Alvo));
                }};
    case Ecra::Agenda:
        return {[](const QSqlDatabase &db) -> Gravacao {
                    const SegurancasConfigura lida = *SegurancasConfiguraDados::ler(db);
                    return [lida](const QSqlDatabase &db, int n) {
                        SegurancasConfigura c = lida;
                        c.Hora = QStringLiteral("0%1:00").arg(n + 7);
                        SegurancasConfiguraDados::gravar(db, c, lida.versao);
                    };
                },
                [](const QSqlDatabase &db) { return valor(db, QStringLiteral("SELECT hora FROM segurancasconfigura")); }};
    }
    qFatal("screen");
}

// The rights of the target with only desk n's key ticked.
QString direitos(int n)
{
    QStringList r;
    for (int i = 0; i < ChavesAlvo.size(); ++i)
        r << ChavesAlvo.at(i) + (i == n ? QStringLiteral("=1") : QStringLiteral("=0"));
    return r.join(u',');
}

} // namespace

class TstGravacoesDesactualizadas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void segundaGravacaoRecusada_data();
    void segundaGravacaoRecusada();
    void direitosApagadosRecusados();

private:
    QSqlDatabase secretaria(int n) const { return QSqlDatabase::database(QStringLiteral("secretaria%1").arg(n), false); }
    QSqlDatabase su() const { return QSqlDatabase::database(QStringLiteral("su"), false); }
    void executa(const QString &sql) const
    {
        QSqlQuery q(su());
        QVERIFY2(q.exec(sql), qPrintable(sql + u' ' + q.lastError().text()));
    }

    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QStringList m_logins;
    const QString m_senha = QStringLiteral("Senha-") + QUuid::createUuid().toString(QUuid::Id128);
};

void TstGravacoesDesactualizadas::initTestCase()
{
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("desactualizadas"));
    const qint64 pid = QCoreApplication::applicationPid();
    QSqlDatabase s = TestCluster::get().superuserConnection(QStringLiteral("su"), m_base->nome());
    QVERIFY2(s.open(), qPrintable(s.lastError().text()));
    for (int n : {0, 1}) {
        const QString login = QStringLiteral("gd%1_chefe%2").arg(pid).arg(n);
        m_logins << login;
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
        m_base->criaLogin(login, m_senha);
        // An administrator of the program with the parameters' save and the schedule's change.
        QVERIFY(apoio::defineDireitos(s, login));
        const QString param = ChaveEcra(QStringLiteral("frmParamGeral"), QStringLiteral("Parâmetros Gerais"));
        const QString copias = ChaveEcra(QStringLiteral("frmSegurancas"),
                                         QStringLiteral("Seguranças e Reposição da Base de Dados"));
        for (const QString &chave : {param, ChaveBotao(param, QStringLiteral("cmdGravar")), copias,
                                     ChaveBotao(copias, QStringLiteral("cmdAlterarAgenda"))})
            executa(QStringLiteral("INSERT INTO acessos (utilizador, chave, value, campotmp) VALUES ('%1', '%2', 1, 1) "
                                   "ON CONFLICT (utilizador, chave) DO UPDATE SET value = 1")
                        .arg(login, QString(chave).replace(u'\'', QStringLiteral("''"))));
        QSqlDatabase d = m_base->pelaRede(QStringLiteral("secretaria%1").arg(n), login, m_senha);
        QVERIFY2(d.open(), qPrintable(d.lastError().text()));
    }
}

void TstGravacoesDesactualizadas::cleanupTestCase()
{
    for (const QString &nome : {QStringLiteral("secretaria0"), QStringLiteral("secretaria1"), QStringLiteral("su")}) {
        QSqlDatabase::database(nome, false).close();
        QSqlDatabase::removeDatabase(nome);
    }
    m_base.reset();
    for (const QString &login : std::as_const(m_logins))
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
}

void TstGravacoesDesactualizadas::init()
{
    executa(QStringLiteral("DELETE FROM paramgeral"));
    executa(QStringLiteral("INSERT INTO paramgeral (empresa_morada) VALUES ('Rua Velha')"));
    executa(QStringLiteral("DELETE FROM segurancasconfigura"));
    executa(QStringLiteral("INSERT INTO segurancasconfigura (entrada_saida, utilizadores, dia_semana, hora) "
                           "VALUES (0, '', 0, '06:00')"));
    executa(QStringLiteral("DELETE FROM acessos WHERE utilizador = '%1'").arg(Alvo));
    for (const QString &chave : ChavesAlvo)
        executa(QStringLiteral("INSERT INTO acessos (utilizador, chave, value, form, caption, campotmp) "
                               "VALUES ('%1', '%2', 0, 'frm', 'Ecrã', 1)").arg(Alvo, chave));
}

void TstGravacoesDesactualizadas::segundaGravacaoRecusada_data()
{
    QTest::addColumn<Ecra>("ecra");
    QTest::addColumn<int>("primeira"); // the desk that saves first
    QTest::addColumn<QString>("dePrimeira");
    QTest::addColumn<QString>("deAmbas"); // the second's save once read again
    for (int p : {0, 1}) {
        const int s = 1 - p;
        const QByteArray ordem = p == 0 ? "A then B" : "B then A";
        QTest::newRow("parameters, " + ordem) << Ecra::ParamGeral << p << QStringLiteral("Rua %1").arg(p)
                                             << QStringLiteral("Rua %1").arg(s);
        // The second desk's stale save would put the first's tick back to 0; read again, it keeps it.
        QTest::newRow("rights, " + ordem) << Ecra::Direitos << p << direitos(p)
                                         << ChavesAlvo.at(0) + QStringLiteral("=1,") + ChavesAlvo.at(1)
                                                + QStringLiteral("=1,") + ChavesAlvo.at(2) + QStringLiteral("=0");
        QTest::newRow("schedule, " + ordem) << Ecra::Agenda << p << QStringLiteral("0%1:00").arg(p + 7)
                                           << QStringLiteral("0%1:00").arg(s + 7);
    }
}

void TstGravacoesDesactualizadas::segundaGravacaoRecusada()
{
    QFETCH(Ecra, ecra);
    QFETCH(int, primeira);
    QFETCH(QString, dePrimeira);
    QFETCH(QString, deAmbas);
    const int segunda = 1 - primeira;
    const Secretaria s = ::secretaria(ecra);
    // Both desks show the same stored state.
    const Gravacao daPrimeira = s.le(secretaria(primeira));
    const Gravacao daSegunda = s.le(secretaria(segunda));

    daPrimeira(secretaria(primeira), primeira);
    QCOMPARE(s.guardado(su()), dePrimeira);

    // The second desk's save over what it read before: refused, nothing of the first undone.
    try {
        daSegunda(secretaria(segunda), segunda);
        QFAIL("the stale save went through");
    } catch (const RegistoAlterado &e) {
        QVERIFY(!dynamic_cast<const RegistoApagado *>(&e));
        QCOMPARE(e.info().description, RegistoAlterado::Texto);
    }
    QCOMPARE(s.guardado(su()), dePrimeira);

    // Read again, its save goes through, and so does the next from what it saved.
    s.le(secretaria(segunda))(secretaria(segunda), segunda);
    QCOMPARE(s.guardado(su()), deAmbas);
    s.le(secretaria(primeira))(secretaria(primeira), primeira);
}

// The login's rights removed at another desk since they were shown: the save writes nothing back.
void TstGravacoesDesactualizadas::direitosApagadosRecusados()
{
    const QByteArray lida = AcessosEditor::versao(AcessosEditor::linhas(secretaria(0), Alvo));
    // As the users screen's delete of the login leaves them.
    executa(QStringLiteral("DELETE FROM acessos WHERE utilizador = '%1'").arg(Alvo));
    QVERIFY_THROWS_EXCEPTION(RegistoApagado,
                             AcessosEditor::grava(secretaria(0), Alvo, {{ChavesAlvo.at(0), true}}, lida));
    QCOMPARE(valor(su(), QStringLiteral("SELECT count(*) FROM acessos WHERE utilizador = '%1'").arg(Alvo)),
             QStringLiteral("0"));
}

ZELVANI_TEST_MAIN(TstGravacoesDesactualizadas)

#include "tst_gravacoes_desactualizadas.moc"
