// The writer screens' one save shape, without a database: the hourglass while the save runs and
// gone before any message, even one a click's own hourglass holds; a stale save told with the master screens' sentence, then the stored
// record shown; a wait past the bound told naming nobody here; any other failure, a standard one
// included, handed to the screen's own report and never past it.
#include "support/main_teste.h"

#include "app/gravacao_do_ecra.h"
#include "services/espera_excedida.h"
#include "support/ponteiro_na_espera.h"
#include "support/recording_prompter.h"
#include "util/ponteiro.h"
#include "util/registo_alterado.h"

#include <QtTest>

#include <stdexcept>

namespace {

enum class Falha { Nenhuma, Alterado, Apagado, Espera, DoServidor, Padrao };

void lanca(Falha f)
{
    switch (f) {
    case Falha::Nenhuma:
        return;
    case Falha::Alterado:
        throw RegistoAlterado();
    case Falha::Apagado:
        throw RegistoApagado();
    case Falha::Espera:
        throw EsperaExcedida(QList<PresencaServidor::Titular>{});
    case Falha::DoServidor:
        throw RuntimeError(-2147217900, QStringLiteral("A gravação falhou."));
    case Falha::Padrao:
        throw std::runtime_error("falhou");
    }
}

} // namespace

Q_DECLARE_METATYPE(Falha)

class TstGravacaoDoEcra : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cadaDesfecho_data();
    void cadaDesfecho();
};

void TstGravacaoDoEcra::cadaDesfecho_data()
{
    QTest::addColumn<Falha>("falha");
    QTest::addColumn<QStringList>("passos"); // what the screen saw, in order
    QTest::addColumn<QString>("titulo");     // the message's ("" when none)
    QTest::addColumn<QString>("mensagem");
    const QString espera = QString::number(int(Qt::WaitCursor));
    QTest::newRow("saved") << Falha::Nenhuma << QStringList{QStringLiteral("grava ") + espera} << QString() << QString();
    QTest::newRow("changed on another workstation")
        << Falha::Alterado
        << QStringList{QStringLiteral("grava ") + espera, QStringLiteral("arruma"), QStringLiteral("mostra após 1, ponteiro -1")}
        << RegistoAlterado::Titulo << RegistoAlterado::Texto;
    QTest::newRow("deleted on another workstation")
        << Falha::Apagado
        << QStringList{QStringLiteral("grava ") + espera, QStringLiteral("arruma"), QStringLiteral("mostra após 1, ponteiro -1")}
        << RegistoAlterado::Titulo << RegistoApagado::Texto;
    QTest::newRow("waited past the bound")
        << Falha::Espera << QStringList{QStringLiteral("grava ") + espera, QStringLiteral("arruma")}
        << EsperaExcedida::Titulo << EsperaExcedida::texto({});
    QTest::newRow("the server's refusal")
        << Falha::DoServidor
        << QStringList{QStringLiteral("grava ") + espera, QStringLiteral("arruma"),
                       QStringLiteral("erro -2147217900 A gravação falhou., ponteiro -1")}
        << QString() << QString();
    QTest::newRow("a standard failure")
        << Falha::Padrao
        << QStringList{QStringLiteral("grava ") + espera, QStringLiteral("arruma"), QStringLiteral("erro 5 falhou, ponteiro -1")}
        << QString() << QString();
}

void TstGravacaoDoEcra::cadaDesfecho()
{
    QFETCH(Falha, falha);
    QFETCH(QStringList, passos);
    QFETCH(QString, titulo);
    QFETCH(QString, mensagem);
    RecordingPrompter prompter;
    QStringList vistos;
    const GravacaoDoEcra gravacao{
        .arruma = [&] { vistos << QStringLiteral("arruma"); },
        .mostraGuardado =
            [&] {
                vistos << QStringLiteral("mostra após %1, ponteiro %2")
                              .arg(prompter.calls.size())
                              .arg(apoio::formaDoPonteiro());
            },
        .relataErro =
            [&](const ErrorInfo &e) {
                vistos << QStringLiteral("erro %1 %2, ponteiro %3").arg(e.number).arg(e.description).arg(apoio::formaDoPonteiro());
            },
    };
    bool gravado = false;
    {
        // As a screen's click holds it around its whole work.
        const Ponteiro::Ocupado clique;
        gravado = gravacao.executa([&] {
            vistos << QStringLiteral("grava %1").arg(apoio::formaDoPonteiro());
            lanca(falha);
        });
    }

    QCOMPARE(gravado, falha == Falha::Nenhuma);
    QCOMPARE(vistos, passos);
    QCOMPARE(apoio::formaDoPonteiro(), -1);
    if (titulo.isEmpty()) {
        QVERIFY(prompter.calls.isEmpty());
        return;
    }
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().titulo, titulo);
    QCOMPARE(prompter.calls.first().mensagem, mensagem);
}

ZELVANI_TEST_MAIN(TstGravacaoDoEcra)
#include "tst_gravacao_do_ecra.moc"
