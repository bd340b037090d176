// The grid manager's per-user column layouts on the test database: read at binding, applied as
// the columns come, written at release under user, form and list, reset with Ctrl+Shift+R, and
// left alone when the server cannot be reached.
#include "app/adatabase.h"
#include "lists/clistviewmanager.h"
#include "lists/grid_view.h"
#include "services/mervo.h"
#include "support/linhas_sql.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/ediv.h"
#include "util/registo_forms.h"
#include "util/sessao.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

// Runs on the general connection, which stays open however ServidorActual is changed, so a test
// can still read the table while the grid manager cannot reach its server. Each row comes back as
// one string with its fields joined by "|".
QStringList linhas(const QString &sql) { return apoio::linhas(QSqlDatabase::database(LigacaoGeral), sql); }

// A screen with one managed list; the columns Data, Valor and Obs.
struct Ecra {
    // The form owns the list as its Qt parent. Members are destroyed in reverse order, so the
    // manager declared last goes first, while the list it may still have to save exists.
    QWidget forma;
    GridView *lista;
    std::unique_ptr<CListViewManager> g = std::make_unique<CListViewManager>();
    // Names, registration and the extra key are all set before setListView, because binding reads
    // the stored layout and needs its full key by then. With registada false the manager finds no
    // parent form.
    Ecra(const QString &nomeForma, const QString &nomeLista, bool registada = true, const QString &adicional = {})
    {
        forma.setObjectName(nomeForma);
        if (registada)
            RegistoForms::registar(&forma);
        lista = new GridView(&forma);
        lista->setObjectName(nomeLista);
        g->setSaveColsKeyAdic(adicional);
        g->setListView(lista);
    }
    // Called after binding, since each column takes its stored width and place as it is appended.
    // In a stored layout a column's key is "K" and its name, such as KData.
    void colunas()
    {
        g->AppendColumns(QStringLiteral("Data"), 1500, 2, 3, 0, QString(), QStringLiteral("Data"));
        g->AppendColumns(QStringLiteral("Valor"), 2400, 1, 1, 2, QString(), QStringLiteral("Valor"));
        g->AppendColumns(QStringLiteral("Obs"), 1440, 0, 0, 0, QString(), QStringLiteral("Obs"));
    }
    // "width in twips:position" of every column.
    QStringList disposicao() const
    {
        // Goes by the column's own index, not by its place on screen: dragging Valor to the front
        // changes the number after the colon, never the order of the strings. Positions count from
        // 1.
        QStringList r;
        for (int c = 0; c < lista->colunas(); ++c)
            r << QStringLiteral("%1:%2").arg(lista->larguraTwips(c)).arg(lista->posicaoColuna(c));
        return r;
    }
    // Takes an expected width through pixels and back, so that it carries the same conversion as a
    // width read from the list.
    int twips(int t) const { return static_cast<int>(EDiv::ConvertPixelToTwips(lista, EDiv::ConvertTwipsToPixels(lista, t))); }
};

} // namespace

// The slots share one database and the process-wide EstadoLogin. What one slot stores or changes
// there is undone by init before the next, so they do not depend on their order.
class TstLayoutColunas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_db.reset(); }
    void init();

    void semLayoutGuardado();
    void guardaELeDeNovo();
    void reinicioComTeclado();
    void chavesPorFormaELista();
    void entradasAntigasEColunasNovas();
    void servidorInacessivel();
    void semFormaMae();
    void destrutorGuarda();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void TstLayoutColunas::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("layout_colunas"));
    // Brings the empty database to the program's structure. Without it utilconfig_div would not
    // exist and the DELETE in init would have no table to work on.
    const auto r = ADataBase::ActualizaEstrutura(m_db->connection(), true);
    QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Feita, qPrintable(r.erro));
}

void TstLayoutColunas::init()
{
    m_db->exec(QStringLiteral("DELETE FROM utilconfig_div"));
    EstadoLogin &l = EstadoLogin::actual();
    // Starts from a default login before filling it, so that the unreachable or empty server left
    // by servidorInacessivel does not reach the next slot.
    l = EstadoLogin();
    // Host and port in one string, the host here being the cluster's socket directory.
    l.ServidorActual = QStringLiteral("%1:%2").arg(TestCluster::get().socketDir).arg(TestCluster::get().port);
    l.BaseDadosActual = m_db->name();
    l.UtilizadorActual = TestCluster::get().superuser;
    l.TipoAutenticacao = QStringLiteral("SQL");
}

void TstLayoutColunas::semLayoutGuardado()
{
    RecordingPrompter prompter;
    Ecra e(QStringLiteral("frmHistDocBin"), QStringLiteral("lvwDocumentos1"));
    e.colunas();
    QCOMPARE(e.disposicao(), (QStringList{QStringLiteral("%1:1").arg(e.twips(1500)),
                                          QStringLiteral("%1:2").arg(e.twips(2400)),
                                          QStringLiteral("%1:3").arg(e.twips(1440))}));
    QCOMPARE(e.g->ParentForm(), &e.forma);
    QVERIFY(prompter.calls.isEmpty());
}

void TstLayoutColunas::guardaELeDeNovo()
{
    const QString login = TestCluster::get().superuser;
    {
        Ecra e(QStringLiteral("frmHistDocBin"), QStringLiteral("lvwDocumentos1"));
        e.colunas();
        e.lista->setLarguraTwips(1, 2880); // widened by the user
        // moveSection takes places on screen, not column indexes: place 1 (Valor) goes to place 0
        // and Data moves to the second. The layout still lists Data first, now with position 2.
        e.lista->header()->moveSection(1, 0); // and dragged to the front
        QCOMPARE(e.g->LayoutColunas(), QStringLiteral("KData:%1:2;KValor:%2:1;KObs:%3:3;")
                                           .arg(e.twips(1500))
                                           .arg(e.twips(2880))
                                           .arg(e.twips(1440)));
        e.g->Liberta();
    }
    const QStringList guardadas =
        linhas(QStringLiteral("SELECT utilizador, nomeform, chave, conteudo, tipoconteudo, datasys IS NOT NULL "
                              "FROM utilconfig_div"));
    QCOMPARE(guardadas.size(), 1);
    // The widths are plain literals here, which needs an exact trip through pixels. At 96 dots per
    // inch a pixel is 15 twips, so 1500, 2880 and 1440 are 100, 192 and 96 whole pixels.
    QCOMPARE(guardadas[0], QStringLiteral("%1|frmHistDocBin|lvwDocumentos1|KData:%2:2;KValor:%3:1;KObs:%4:3;|String|true")
                               .arg(login)
                               .arg(1500)
                               .arg(2880)
                               .arg(1440));

    // Opening the screen again: each column takes its width and place as it is defined.
    Ecra e(QStringLiteral("frmHistDocBin"), QStringLiteral("lvwDocumentos1"));
    // Data is stored at position 2 but is alone so far, so it stands at 1. Valor then takes its
    // stored position 1 and pushes Data to 2, and Obs lands at 3.
    e.g->AppendColumns(QStringLiteral("Data"), 1500, 2, 3, 0, QString(), QStringLiteral("Data"));
    QCOMPARE(e.disposicao(), QStringList{QStringLiteral("%1:1").arg(e.twips(1500))});
    e.g->AppendColumns(QStringLiteral("Valor"), 2400, 1, 1, 2, QString(), QStringLiteral("Valor"));
    e.g->AppendColumns(QStringLiteral("Obs"), 1440, 0, 0, 0, QString(), QStringLiteral("Obs"));
    QCOMPARE(e.disposicao(), (QStringList{QStringLiteral("%1:2").arg(e.twips(1500)),
                                          QStringLiteral("%1:1").arg(e.twips(2880)),
                                          QStringLiteral("%1:3").arg(e.twips(1440))}));
    e.g->Liberta();
    // A second release under the same user, form and list replaces the row instead of adding one.
    QCOMPARE(linhas(QStringLiteral("SELECT count(*) FROM utilconfig_div")), QStringList{QStringLiteral("1")});
}

void TstLayoutColunas::reinicioComTeclado()
{
    {
        Ecra e(QStringLiteral("frmHistDocBin"), QStringLiteral("lvwDocumentos1"));
        e.colunas();
        e.lista->setLarguraTwips(0, 4320);
        // Obs goes from the last place to the first, leaving Data second and Valor third.
        e.lista->header()->moveSection(2, 0);
        e.g->Liberta();
    }
    Ecra e(QStringLiteral("frmHistDocBin"), QStringLiteral("lvwDocumentos1"));
    e.colunas();
    // Proves the changed layout was really loaded; otherwise the reset below would have nothing to
    // undo and the test would pass for no reason.
    QCOMPARE(e.lista->posicaoColuna(2), 1);
    // The presses arrive in the order a keyboard gives them, each with the modifiers held by then.
    // sendEvent delivers at once and straight to the list, so no focus or event loop is needed.
    for (const auto &[tipo, tecla, mods] :
         {std::tuple{QEvent::KeyPress, int(Qt::Key_Control), Qt::KeyboardModifiers(Qt::ControlModifier)},
          std::tuple{QEvent::KeyPress, int(Qt::Key_Shift), Qt::ControlModifier | Qt::ShiftModifier},
          std::tuple{QEvent::KeyPress, int(Qt::Key_R), Qt::ControlModifier | Qt::ShiftModifier}}) {
        QKeyEvent ev(tipo, tecla, mods);
        QCoreApplication::sendEvent(e.lista, &ev);
    }
    const QStringList definida{QStringLiteral("%1:1").arg(e.twips(1500)), QStringLiteral("%1:2").arg(e.twips(2400)),
                               QStringLiteral("%1:3").arg(e.twips(1440))};
    QCOMPARE(e.disposicao(), definida);
    // Nothing stored until the release, which keeps the reset layout for the next time.
    QVERIFY(linhas(QStringLiteral("SELECT conteudo FROM utilconfig_div")).at(0).startsWith(QStringLiteral("KData:4320")));
    e.g->Liberta();
    Ecra outra(QStringLiteral("frmHistDocBin"), QStringLiteral("lvwDocumentos1"));
    outra.colunas();
    QCOMPARE(outra.disposicao(), definida);
}

void TstLayoutColunas::chavesPorFormaELista()
{
    // Each pair shares its form or its list with another, so a key that left out either part would
    // make one layout overwrite another.
    for (const auto &[forma, lista, largura] : {std::tuple{"frmA", "lvwUm", 2880}, std::tuple{"frmA", "lvwDois", 4320},
                                                std::tuple{"frmB", "lvwUm", 5760}}) {
        Ecra e(QString::fromLatin1(forma), QString::fromLatin1(lista));
        e.colunas();
        e.lista->setLarguraTwips(0, largura);
        e.g->Liberta();
    }
    QCOMPARE(linhas(QStringLiteral("SELECT nomeform || '/' || chave || '/' || split_part(conteudo, ';', 1) "
                                   "FROM utilconfig_div ORDER BY 1")),
             (QStringList{"frmA/lvwDois/KData:4320:1", "frmA/lvwUm/KData:2880:1", "frmB/lvwUm/KData:5760:1"}));
    Ecra e(QStringLiteral("frmA"), QStringLiteral("lvwDois"));
    e.colunas();
    QCOMPARE(e.lista->larguraTwips(0), e.twips(4320));

    // An extra key keeps a second layout for the same list.
    Ecra extra(QStringLiteral("frmA"), QStringLiteral("lvwDois"), true, QStringLiteral("_2"));
    extra.colunas();
    QCOMPARE(extra.lista->larguraTwips(0), e.twips(1500));
    extra.g->Liberta();
    QCOMPARE(linhas(QStringLiteral("SELECT count(*) FROM utilconfig_div WHERE chave = 'lvwDois_2'")),
             QStringList{QStringLiteral("1")});
    e.g->Liberta();
}

void TstLayoutColunas::entradasAntigasEColunasNovas()
{
    // Written directly, before the screen binds, to give the reader text that a release would not
    // produce: an empty entry between two semicolons and a last entry with no closing one.
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(TestCluster::get().superuser, QStringLiteral("frmX"),
                                             QStringLiteral("lvwX"),
                                             QStringLiteral("KVelha:999:1;KValor:2880:1;KData:abc:2;;KObs:2160")));
    Ecra e(QStringLiteral("frmX"), QStringLiteral("lvwX"));
    e.colunas();
    // Comes after the three stored columns and has no entry, so it goes to the end, at position 4.
    e.g->AppendColumns(QStringLiteral("Nova"), 720, 0, 0, 0, QString(), QStringLiteral("Nova"));
    // Unknown keys are passed over; a width that is no number hides; an entry without a
    // position keeps its place; a new column keeps its definition.
    QCOMPARE(e.disposicao(), (QStringList{QStringLiteral("0:2"), QStringLiteral("%1:1").arg(e.twips(2880)),
                                          QStringLiteral("%1:3").arg(e.twips(2160)),
                                          QStringLiteral("%1:4").arg(e.twips(720))}));
    e.g->Liberta();
}

void TstLayoutColunas::servidorInacessivel()
{
    RecordingPrompter prompter;
    // Stored while the server can still be reached, so there is a layout to miss when reading and
    // to damage when writing.
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(TestCluster::get().superuser, QStringLiteral("frmHistDocBin"),
                                             QStringLiteral("lvwDocumentos1"), QStringLiteral("KData:2880:1;")));
    // An address where no server is expected to answer. The manager's reads and writes follow
    // ServidorActual, so both fail from here on.
    EstadoLogin::actual().ServidorActual = QStringLiteral("127.0.0.1:1");
    {
        Ecra e(QStringLiteral("frmHistDocBin"), QStringLiteral("lvwDocumentos1"));
        e.colunas();
        QCOMPARE(e.lista->larguraTwips(0), e.twips(1500)); // the defined layout
        e.lista->setLarguraTwips(0, 5760);
        // The 5760 just set must be dropped: the row checked below still holds 2880.
        e.g->Liberta();
    }
    QCOMPARE(linhas(QStringLiteral("SELECT conteudo FROM utilconfig_div")), QStringList{QStringLiteral("KData:2880:1;")});
    // An empty server name must behave as the unreachable one did: defined widths on opening,
    // nothing written on release.
    EstadoLogin::actual().ServidorActual.clear();
    {
        Ecra e(QStringLiteral("frmHistDocBin"), QStringLiteral("lvwDocumentos1"));
        e.colunas();
        QCOMPARE(e.lista->larguraTwips(0), e.twips(1500));
        e.g->Liberta();
    }
    QCOMPARE(linhas(QStringLiteral("SELECT conteudo FROM utilconfig_div")), QStringList{QStringLiteral("KData:2880:1;")});
    QVERIFY(prompter.calls.isEmpty()); // silent
}

void TstLayoutColunas::semFormaMae()
{
    {
        // Without a registered form the layout is still kept, under an empty form name and the
        // list's name.
        Ecra e(QStringLiteral("frmSolta"), QStringLiteral("lvwSolta"), false);
        QVERIFY(!e.g->ParentForm());
        e.colunas();
        e.lista->setLarguraTwips(2, 2880);
        e.g->Liberta();
    }
    {
        // No explicit release here: the manager's destructor does it at the end of the block, on
        // the same row.
        Ecra e(QStringLiteral("frmSolta"), QStringLiteral("lvwSolta"), false);
        e.colunas();
        QCOMPARE(e.lista->larguraTwips(2), e.twips(2880));
    }
    {
        // With no parent form the extra key makes no row of its own: the table still holds the
        // single row for lvwSolta.
        Ecra e(QStringLiteral("frmSolta"), QStringLiteral("lvwSolta"), false, QStringLiteral("Extra"));
        e.colunas();
        e.g->Liberta();
    }
    QCOMPARE(linhas(QStringLiteral("SELECT '[' || nomeform || ']' || chave FROM utilconfig_div")),
             QStringList{QStringLiteral("[]lvwSolta")});
}

void TstLayoutColunas::destrutorGuarda()
{
    {
        Ecra e(QStringLiteral("frmHistDocBin"), QStringLiteral("lvwDocumentos1"));
        e.colunas();
        e.g.reset(); // released by its destructor while the list exists
    }
    QCOMPARE(linhas(QStringLiteral("SELECT count(*) FROM utilconfig_div")), QStringList{QStringLiteral("1")});
    {
        Ecra e(QStringLiteral("frmHistDocBin"), QStringLiteral("lvwOutra"));
        e.colunas();
        // Deleting a child takes it off its parent, so the form will not delete it again. The
        // manager must notice that its list is gone, and the count below stays at 1 because
        // lvwOutra is never stored.
        delete e.lista; // the list went first: nothing left to save
        e.g.reset();
    }
    QCOMPARE(linhas(QStringLiteral("SELECT count(*) FROM utilconfig_div")), QStringList{QStringLiteral("1")});
}

// The moc output is included after the class because Q_OBJECT is used in a source file, not in a
// header.
ZELVANI_TEST_MAIN(TstLayoutColunas)
#include "tst_layout_colunas.moc"
