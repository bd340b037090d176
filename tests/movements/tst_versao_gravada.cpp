// Forty program logins save new and stored trips at once, each over TCP, for a minute: the
// version every save told done returns is the header's version as stored, so the screen's next
// Gravar of the same trip is checked against the right one and never refused as changed
// elsewhere.
#include "apoio_viagens.h"
#include "support/main_teste.h"

#include "app/apoio_base_empresa.h"
#include "util/registo_alterado.h"
#include "movements/viagens_gravacao.h"
#include "util/runtime_error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

using namespace apoio_viagens;

namespace {

constexpr int Gravadores = 40;
const QString Senha = QStringLiteral("Versao-Gravada1");

// How long the savers run: a minute, unless the environment asks for less while working on it.
int segundos()
{
    const int pedidos = qEnvironmentVariableIntValue("ZELVANI_VERSAO_SEGUNDOS");
    return pedidos > 0 ? pedidos : 60;
}

} // namespace

class TstVersaoGravada : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void versaoDitaEAGuardada();

private:
    QString login(int g) const { return QStringLiteral("vg%1_%2").arg(QCoreApplication::applicationPid()).arg(g); }
    std::unique_ptr<apoio::BaseEmpresa> m_base;
};

void TstVersaoGravada::initTestCase()
{
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("versao_gravada"));
    for (int g = 0; g < Gravadores; ++g) {
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login(g)));
        m_base->criaLogin(login(g), Senha);
    }
    QSqlDatabase a = TestCluster::get().superuserConnection(QStringLiteral("admin_versao"), m_base->nome());
    QVERIFY(a.open());
    executa(a, QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao, maxviagens, maxviagensdatacontrolo) "
                              "VALUES ('P1', 'Rui Sá', 0, '')"));
    executa(a, QStringLiteral("INSERT INTO tabmotivosviagem (motivoviagem, designacao, controlamaxviagens) "
                              "VALUES ('REU', 'Reunião', 0)"));
    executa(a, QStringLiteral("INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('CC1', 'Comercial'), "
                              "('CC2', 'Produção')"));
    executa(a, QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) VALUES "
                              "('CC1', '2024', '03', 1000, 0), ('CC2', '2024', '03', 1000, 0)"));
}

void TstVersaoGravada::cleanupTestCase()
{
    QSqlDatabase::database(QStringLiteral("admin_versao"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("admin_versao"));
    m_base.reset();
    for (int g = 0; g < Gravadores; ++g)
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login(g)));
}

void TstVersaoGravada::versaoDitaEAGuardada()
{
    // Each saver alternates a new trip and a save of one of its own stored trips with the version
    // its last save of it returned, as the trip screen does after Gravar.
    QMutex trava;
    QHash<QString, QString> ditas; // trip -> the version its last save told done returned
    QStringList recusadas;          // a stored trip's save refused as changed elsewhere
    int feitas = 0, falhadas = 0;
    QElapsedTimer relogio;
    relogio.start();
    const qint64 fim = qint64(segundos()) * 1000;
    std::vector<std::thread> fios;
    for (int g = 0; g < Gravadores; ++g)
        fios.emplace_back([&, g] {
            const QString nome = QStringLiteral("gravador_%1").arg(g);
            {
                QSqlDatabase db = m_base->pelaRede(nome, login(g), Senha);
                if (!db.open()) {
                    const QMutexLocker l(&trava);
                    recusadas << nome + QStringLiteral(": ") + db.lastError().text();
                    return;
                }
                QHash<QString, QString> minhas;
                for (int i = 0; relogio.elapsed() < fim; ++i) {
                    ViagemDados d = exemplo();
                    QString rotulo = Viagens::NovoRegisto;
                    if (i % 2 == 1 && !minhas.isEmpty()) {
                        const auto it = std::next(minhas.cbegin(), (i / 2) % minhas.size());
                        rotulo = it.key();
                        d.versao = it.value();
                        d.centros[0].Valor = m(i % 4 == 1 ? "200" : "180");
                        d.centros[1].Valor = m(i % 4 == 1 ? "100" : "120");
                    }
                    try {
                        QString versao;
                        const QString numero = Viagens::GravaViagemCompleta(db, Opcao, login(g), rotulo, d, {}, &versao);
                        minhas.insert(numero, versao);
                        const QMutexLocker l(&trava);
                        ditas.insert(numero, versao);
                        ++feitas;
                    } catch (const RegistoAlterado &) {
                        const QMutexLocker l(&trava);
                        recusadas << rotulo;
                    } catch (const RuntimeError &) {
                        // A wait a colleague held past the bound: told, not done.
                        const QMutexLocker l(&trava);
                        ++falhadas;
                    }
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(nome);
        });
    for (std::thread &f : fios)
        f.join();
    qInfo("%d saves told done, %d failed, %lld trips", feitas, falhadas, qint64(ditas.size()));
    QVERIFY2(recusadas.isEmpty(), qPrintable(recusadas.join(u',')));
    QVERIFY(feitas > Gravadores);
    QStringList diferentes;
    const QSqlDatabase a = QSqlDatabase::database(QStringLiteral("admin_versao"));
    for (const QString &texto : linhas(a, QStringLiteral("SELECT idprocesso, xmin::text FROM movviagens"))) {
        const QStringList linha = texto.split(u'|');
        const QString dita = ditas.value(linha.at(0));
        if (dita != linha.at(1))
            diferentes << QStringLiteral("%1: dita %2, guardada %3").arg(linha.at(0), dita, linha.at(1));
    }
    QVERIFY2(diferentes.isEmpty(), qPrintable(diferentes.join(u'\n')));
    QCOMPARE(valor(a, QStringLiteral("SELECT count(*) FROM movviagens")), QString::number(ditas.size()));
}

ZELVANI_TEST_GUILESS_MAIN(TstVersaoGravada)
#include "tst_versao_gravada.moc"
