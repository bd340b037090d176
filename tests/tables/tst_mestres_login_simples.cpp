// Every master table but the users' (whose save also manages server logins) is added to,
// changed and emptied by a plain program login, with its own password over TCP, under the
// table of verbs: no refusal of the server on the way, each change in the activity log.
#include "app/apoio_base_empresa.h"
#include "services/mervo.h"
#include "support/linhas_sql.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "tables/descricao_mestre.h"
#include "tables/mestre_dados.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QtTest>

#include <memory>

class TstMestresLoginSimples : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void adicionaAlteraElimina_data();
    void adicionaAlteraElimina();

private:
    QString valor(const QString &sql) const
    {
        const QStringList r = apoio::linhas(QSqlDatabase::database(QStringLiteral("admin_bd")), sql);
        return r.isEmpty() ? QStringLiteral("<nada>") : r.first();
    }
    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QString m_login;
    const QString m_senha = QStringLiteral("Senha-Mestres1");
};

void TstMestresLoginSimples::initTestCase()
{
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("mestres_login"));
    m_login = QStringLiteral("ml%1_rui").arg(QCoreApplication::applicationPid());
    apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_login));
    m_base->criaLogin(m_login, m_senha);
    QVERIFY(TestCluster::get().superuserConnection(QStringLiteral("admin_bd"), m_base->nome()).open());
    EstadoLogin &l = EstadoLogin::actual();
    l.BaseDadosActual = m_base->nome();
    l.UtilizadorActual = m_login;
    l.NomeMaquina = QStringLiteral("posto1");
    Ligacao geral = Ligacao::geral();
    QString tipo = QStringLiteral("SQL"), senha = m_senha;
    QVERIFY(Mervo::Abre_Connexao(geral, QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port), m_base->nome(),
                                 m_login, senha, QString(), tipo, 120, 60, true));
}

void TstMestresLoginSimples::cleanupTestCase()
{
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
    QSqlDatabase::database(QStringLiteral("admin_bd")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("admin_bd"));
    m_base.reset();
    apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_login));
}

void TstMestresLoginSimples::adicionaAlteraElimina_data()
{
    QTest::addColumn<const DescricaoMestre *>("descricao");
    for (const DescricaoMestre *d : DescricoesMestres::todas())
        if (d != &DescricoesMestres::utilizadores())
            QTest::newRow(qPrintable(d->tabela)) << d;
}

void TstMestresLoginSimples::adicionaAlteraElimina()
{
    QFETCH(const DescricaoMestre *, descricao);
    RecordingPrompter prompter;
    const DadosMestre dados(*descricao);
    const QString codigo = descricao->normalizaCodigo(QStringLiteral("7"));
    const QString tabela = descricao->tabela.toLower();
    const auto designacao = [&](const char *texto) {
        return descricao->temDesignacao ? QList<ValorCampo>{{QStringLiteral("Designacao"), QString::fromUtf8(texto)}}
                                        : QList<ValorCampo>{};
    };
    qint64 numero = 0;
    try {
        QCOMPARE(dados.grava(true, codigo, designacao("Primeira"), codigo, {}, &numero), DadosMestre::Gravacao::Adicionou);
        QCOMPARE(dados.grava(false, codigo, designacao("Segunda"), codigo), DadosMestre::Gravacao::Alterou);
        if (descricao->temDesignacao)
            QCOMPARE(valor(QStringLiteral("SELECT designacao FROM %1 WHERE numregisto = %2").arg(tabela).arg(numero)),
                     QStringLiteral("Segunda"));
        dados.elimina(numero, codigo, codigo);
    } catch (const RuntimeError &e) {
        QFAIL(qPrintable(e.info().description));
    }
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM %1").arg(tabela)), QStringLiteral("0"));
    QCOMPARE(valor(QStringLiteral("SELECT string_agg(accao || '|' || utilizador, ',' ORDER BY numregisto) FROM loggeral "
                                  "WHERE opcao = '%1'").arg(descricao->caption)),
             QStringLiteral("Adicionou|%1,Alterou|%1,Eliminou|%1").arg(m_login));
    QVERIFY(prompter.calls.isEmpty());
}

ZELVANI_TEST_MAIN(TstMestresLoginSimples)
#include "tst_mestres_login_simples.moc"
