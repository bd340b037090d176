// Two workstations with the same master record on screen: the one that saves second, its record
// shown before the other's save, writes nothing (nor a log entry) and is told so; the other's
// change stays, and once the record is shown again its own goes through over it. A record
// deleted meanwhile is written again, as it always was. Each workstation its own connection.
#include "apoio_tables.h"
#include "support/main_teste.h"

#include "support/recording_prompter.h"
#include "tables/descricao_mestre.h"
#include "tables/mestre_dados.h"
#include "util/registo_alterado.h"

#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <thread>

using namespace apoio_tables;

namespace {

const QString Rita = QStringLiteral("posto_rita");
const QString Aviso = QStringLiteral("ATENÇÃO!|Este registo foi alterado noutro posto de trabalho depois de ser "
                                     "mostrado. As alterações não foram gravadas; o registo guardado vai ser mostrado "
                                     "de novo.");

const DescricaoMestre &descricao(const QString &form)
{
    for (const DescricaoMestre *d : DescricoesMestres::todas())
        if (d->form == form)
            return *d;
    qFatal("no %s", qPrintable(form));
}

// Two text columns each workstation writes whole, as the screen does: the designation and the
// notes, or (the users' table) the first two texts.
QStringList colunasTexto(const DescricaoMestre &d)
{
    if (d.temDesignacao)
        return {QStringLiteral("Designacao"), QStringLiteral("Observacoes")};
    QStringList r;
    for (const CampoMestre &c : d.campos)
        if (c.tipo == TipoCampo::Texto && r.size() < 2)
            r << c.coluna;
    return r;
}

QList<ValorCampo> valores(const QStringList &colunas, const QStringList &textos)
{
    return {{colunas.at(0), textos.at(0)}, {colunas.at(1), textos.at(1)}};
}

} // namespace

class TstMestresVersao : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void duasGravacoes_data();
    void duasGravacoes();
    void esperaPelaGravacaoDaOutra();
    void eliminadoNoutroPosto_data();
    void eliminadoNoutroPosto();
    void ecraMostraOGuardado();

private:
    QSqlDatabase bd() const { return m_bd->connection(); }
    QString contaLog() const { return valor(bd(), QStringLiteral("SELECT count(*) FROM loggeral")); }
    // The record of code 00005, alone in its table, with both columns empty; its row number.
    qint64 semeia(const DescricaoMestre &d) const;
    QString guardado(const DescricaoMestre &d, const QString &coluna) const
    {
        return valor(bd(), QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '00005'")
                               .arg(coluna.toLower(), d.tabela.toLower(), d.colunaCodigo.toLower()));
    }
    std::unique_ptr<TestDatabase> m_bd;
};

void TstMestresVersao::initTestCase()
{
    m_bd = baseDados(QStringLiteral("mestres_versao"));
    QVERIFY(TestCluster::get().superuserConnection(Rita, m_bd->name()).open());
}

void TstMestresVersao::cleanupTestCase()
{
    QSqlDatabase::database(Rita, false).close();
    QSqlDatabase::removeDatabase(Rita);
    m_bd.reset();
}

void TstMestresVersao::init()
{
    loginPeer(m_bd->name());
    executa(bd(), QStringLiteral("TRUNCATE loggeral"));
}

qint64 TstMestresVersao::semeia(const DescricaoMestre &d) const
{
    const QString tabela = d.tabela.toLower();
    executa(bd(), QStringLiteral("TRUNCATE %1").arg(tabela));
    QStringList colunas{d.colunaCodigo.toLower()};
    QStringList textos{QStringLiteral("'00005'")};
    for (const QString &c : colunasTexto(d)) {
        colunas << c.toLower();
        textos << QStringLiteral("''");
    }
    executa(bd(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, colunas.join(u','), textos.join(u',')));
    return valor(bd(), QStringLiteral("SELECT numregisto FROM %1").arg(tabela)).toLongLong();
}

void TstMestresVersao::duasGravacoes_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("ritaPrimeiro");
    for (const DescricaoMestre *d : DescricoesMestres::todas())
        for (const bool rita : {true, false})
            QTest::addRow("%s, %s first", qPrintable(d->form), rita ? "Rita" : "Pedro") << d->form << rita;
}

void TstMestresVersao::duasGravacoes()
{
    QFETCH(QString, form);
    QFETCH(bool, ritaPrimeiro);
    const DescricaoMestre &d = descricao(form);
    const QStringList colunas = colunasTexto(d);
    QCOMPARE(colunas.size(), 2);
    const qint64 n = semeia(d);
    const DadosMestre pedro(d);
    const DadosMestre rita(d, Rita);
    const DadosMestre &primeiro = ritaPrimeiro ? rita : pedro;
    const DadosMestre &segundo = ritaPrimeiro ? pedro : rita;

    // Both show the record; the first saves the first column.
    const QString versaoPrimeiro = DadosMestre::versao(*primeiro.leRegisto(n, QStringLiteral("00005")));
    const QString versaoSegundo = DadosMestre::versao(*segundo.leRegisto(n, QStringLiteral("00005")));
    QVERIFY(!versaoSegundo.isEmpty());
    QCOMPARE(primeiro.grava(false, QStringLiteral("00005"), valores(colunas, {"Rua da Rita 1", ""}), "00005", {},
                            nullptr, versaoPrimeiro),
             DadosMestre::Gravacao::Alterou);
    const QString log = contaLog();

    // The second, with the record as it read it, changes the other column: refused, nothing
    // written and nothing logged.
    QVERIFY_THROWS_EXCEPTION(RegistoAlterado,
                             segundo.grava(false, QStringLiteral("00005"), valores(colunas, {"", "912 345 678"}),
                                           "00005", {}, nullptr, versaoSegundo));
    QCOMPARE(guardado(d, colunas.at(0)), QStringLiteral("Rua da Rita 1"));
    QCOMPARE(guardado(d, colunas.at(1)), QString());
    QCOMPARE(contaLog(), log);

    // Read again, its change goes through and keeps the other's.
    const auto relido = segundo.leRegisto(n, QStringLiteral("00005"));
    QVERIFY(relido);
    QCOMPARE(relido->value(colunas.at(0).toLower()).toString(), QStringLiteral("Rua da Rita 1"));
    QCOMPARE(segundo.grava(false, QStringLiteral("00005"), valores(colunas, {"Rua da Rita 1", "912 345 678"}), "00005",
                           {}, nullptr, DadosMestre::versao(*relido)),
             DadosMestre::Gravacao::Alterou);
    QCOMPARE(guardado(d, colunas.at(0)), QStringLiteral("Rua da Rita 1"));
    QCOMPARE(guardado(d, colunas.at(1)), QStringLiteral("912 345 678"));
}

void TstMestresVersao::esperaPelaGravacaoDaOutra()
{
    // Rita's save has written, not committed, when Pedro's reaches the record: his waits for
    // her commit and then finds her version, not the one he showed.
    const DescricaoMestre &d = DescricoesMestres::passageiros();
    const qint64 n = semeia(d);
    const DadosMestre pedro(d);
    const QString versao = DadosMestre::versao(*pedro.leRegisto(n, QStringLiteral("00005")));
    const QString log = contaLog();

    std::atomic<int> fase = 0; // 1: written, 2: Pedro waits, 3: committed; -1: failed
    const QString nome = m_bd->name();
    std::thread outra([&] {
        {
            QSqlDatabase db = TestCluster::get().superuserConnection(QStringLiteral("rita_fio"), nome);
            QSqlQuery q(db);
            if (!db.open() || !q.exec(QStringLiteral("BEGIN"))
                || !q.exec(QStringLiteral("UPDATE tabpassageiros SET designacao = 'Rua da Rita 1' WHERE passageiro = '00005'"))) {
                fase = -1;
                return;
            }
            fase = 1;
            while (fase != 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Until his save waits for this row.
            for (int i = 0; i < 500; ++i) {
                if (!q.exec(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND locktype = 'transactionid'"))
                    || !q.next()) {
                    fase = -1;
                    return;
                }
                if (q.value(0).toInt() > 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            fase = q.exec(QStringLiteral("COMMIT")) ? 3 : -1;
        }
        QSqlDatabase::removeDatabase(QStringLiteral("rita_fio"));
    });
    while (fase == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QCOMPARE(fase.load(), 1);
    fase = 2;
    bool recusada = false;
    try {
        pedro.grava(false, QStringLiteral("00005"),
                    {{QStringLiteral("Designacao"), QString()}, {QStringLiteral("Observacoes"), QStringLiteral("Pedro")}},
                    "00005", {}, nullptr, versao);
    } catch (const RegistoAlterado &) {
        recusada = true;
    }
    outra.join();
    QCOMPARE(fase.load(), 3);
    QVERIFY(recusada);
    QCOMPARE(guardado(d, QStringLiteral("Designacao")), QStringLiteral("Rua da Rita 1"));
    QCOMPARE(guardado(d, QStringLiteral("Observacoes")), QString());
    QCOMPARE(contaLog(), log);
}

void TstMestresVersao::eliminadoNoutroPosto_data()
{
    QTest::addColumn<QString>("form");
    for (const DescricaoMestre *d : DescricoesMestres::todas())
        QTest::newRow(qPrintable(d->form)) << d->form;
}

void TstMestresVersao::eliminadoNoutroPosto()
{
    // Rita deletes the record Pedro shows; his save writes it again under its code, logged
    // "Adicionou", and tells nothing.
    QFETCH(QString, form);
    const DescricaoMestre &d = descricao(form);
    const QStringList colunas = colunasTexto(d);
    const qint64 n = semeia(d);
    const DadosMestre pedro(d);
    const QString versao = DadosMestre::versao(*pedro.leRegisto(n, QStringLiteral("00005")));
    DadosMestre(d, Rita).elimina(n, QStringLiteral("00005"), QStringLiteral("00005"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM %1").arg(d.tabela.toLower())), QStringLiteral("0"));

    QCOMPARE(pedro.grava(false, QStringLiteral("00005"), valores(colunas, {"Pedro", "Contacto"}), "00005", {}, nullptr,
                         versao),
             DadosMestre::Gravacao::Adicionou);
    QCOMPARE(guardado(d, colunas.at(0)), QStringLiteral("Pedro"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT string_agg(accao, ',' ORDER BY numregisto) FROM loggeral")),
             QStringLiteral("Eliminou,Adicionou"));
}

void TstMestresVersao::ecraMostraOGuardado()
{
    // The passengers' screen shows 00005; Rita saves its address; Pedro types a phone number
    // and clicks Gravar: told, nothing written, and the screen shows the record as stored.
    const DescricaoMestre &d = DescricoesMestres::passageiros();
    executa(bd(), QStringLiteral("TRUNCATE tabpassageiros"));
    executa(bd(), QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao, morada, contacto) VALUES "
                                 "('00004', 'Ana Lopes', '', ''), ('00005', 'Rui Sá', '', '')"));
    RecordingPrompter prompter;
    auto f = abre(QStringLiteral("frmTabPassageiros"));
    QCOMPARE(codigoSeleccionado(*f), QStringLiteral("00005"));
    auto *morada = f->findChild<QLineEdit *>(QStringLiteral("txtMorada"));
    auto *contacto = f->findChild<QLineEdit *>(QStringLiteral("txtContacto"));
    QVERIFY(morada && contacto);

    const qint64 n = valor(bd(), QStringLiteral("SELECT numregisto FROM tabpassageiros WHERE passageiro = '00005'")).toLongLong();
    const DadosMestre rita(d, Rita);
    const auto lido = rita.leRegisto(n, QStringLiteral("00005"));
    QVERIFY(lido);
    QCOMPARE(rita.grava(false, QStringLiteral("00005"),
                        {{QStringLiteral("Designacao"), QStringLiteral("Rui Sá")},
                         {QStringLiteral("Morada"), QStringLiteral("Rua da Rita 1")}},
                        "00005/Rui Sá", {}, nullptr, DadosMestre::versao(*lido)),
             DadosMestre::Gravacao::Alterou);
    const QString log = contaLog();

    contacto->setText(QStringLiteral("912 345 678"));
    QTest::mouseClick(f->botaoGravar(), Qt::LeftButton);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().titulo + u'|' + prompter.calls.first().mensagem, Aviso);
    QCOMPARE(valor(bd(), QStringLiteral("SELECT morada || '|' || contacto FROM tabpassageiros WHERE passageiro = '00005'")),
             QStringLiteral("Rua da Rita 1|"));
    QCOMPARE(contaLog(), log);
    QCOMPARE(codigoSeleccionado(*f), QStringLiteral("00005"));
    QCOMPARE(morada->text(), QStringLiteral("Rua da Rita 1"));
    QCOMPARE(contacto->text(), QString());

    // Shown again, the same change goes through and keeps Rita's.
    prompter.clear();
    contacto->setText(QStringLiteral("912 345 678"));
    QTest::mouseClick(f->botaoGravar(), Qt::LeftButton);
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(u',')));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT morada || '|' || contacto FROM tabpassageiros WHERE passageiro = '00005'")),
             QStringLiteral("Rua da Rita 1|912 345 678"));
}

ZELVANI_TEST_MAIN(TstMestresVersao)
#include "tst_mestres_versao.moc"
