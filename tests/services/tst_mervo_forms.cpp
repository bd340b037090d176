// Mervo's form and control helpers: loaded forms, the progress bar through a fake main
// window, controls by prefix, option-list captions, combo and option-list filling on the
// test database, and the picture, chart and colour helpers.
#include "services/grafico.h"
#include "services/mervo.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/controlos_entrada.h"
#include "util/janela_principal.h"
#include "util/ponteiro.h"
#include "util/registo_forms.h"
#include "util/transaccao.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Exercises Mervo's helpers for forms and controls with real Qt widgets and with small fakes that
// record what is written to them. The fakes stand for the main window, an option list, a chart and
// a form that refuses to close. Named forms enter the shared RegistoForms through forma, and
// closed ones disappear only when apagaPendentes delivers the pending deletions. The tests that
// fill combos and option lists build their own tables first and pass the connection in as a
// Ligacao.
class JanelaFalsa : public JanelaPrincipal {
public:
    // Installing returns the window that was there before, and the destructor puts it back. Fakes
    // that overlap must therefore be destroyed in reverse order of creation.
    JanelaFalsa() { m_antiga = instalar(this); }
    ~JanelaFalsa() override { instalar(m_antiga); }
    bool prgVisivel() const override { return visivel; }
    void setPrgVisivel(bool v) override { visivel = v; }
    float prgValor() const override { return valor; }
    void setPrgValor(float v) override { valor = v; }
    float prgMax() const override { return max; }
    void setPrgMax(float m) override { max = m; }
    // Stores the value at the moment of each repaint, so a test can see when repaints happened and
    // not just how many.
    void prgRefresh() override { refrescos << valor; }
    void mostraMenuInverte(std::optional<QPoint>) override {}
    qint64 backColor() const override { return -1; }
    void setBackColor(qint64) override {}
    bool visivel = false;
    // Starting at -1 makes a written 0 distinguishable from a value that was never set.
    float valor = -1, max = -1;
    QList<float> refrescos;

private:
    JanelaPrincipal *m_antiga = nullptr;
};

// Tests assign m_lista and m_chave directly to prepare a state; only writes through setLista land
// in escritas.
class SelOptaFalso : public ISelOpta {
public:
    QString lista() const override { return m_lista; }
    void setLista(const QString &l) override
    {
        m_lista = l;
        escritas << l;
    }
    QString chave() const override { return m_chave; }
    void refresh() override { ++refrescos; }
    QString m_lista, m_chave;
    QStringList escritas;
    int refrescos = 0;
};

// Takes just the types in m_aceites and silently keeps the old one otherwise, so a caller must
// read tipo() back to learn whether a change worked.
class GraficoFalso : public IGrafico {
public:
    explicit GraficoFalso(QList<int> aceites, int inicial) : m_aceites(std::move(aceites)), m_tipo(inicial) {}
    int tipo() const override { return m_tipo; }
    void setTipo(int t) override
    {
        // Refused attempts count too, which lets a test bound the length of the search.
        ++tentativas;
        if (m_aceites.contains(t))
            m_tipo = t;
    }
    int tentativas = 0;

private:
    QList<int> m_aceites;
    int m_tipo;
};

class Recusa : public QWidget {
protected:
    // Ignoring the event makes QWidget::close() return false and leaves the widget open.
    void closeEvent(QCloseEvent *e) override { e->ignore(); }
};

// Without a widget it creates a plain one with no parent. The name is set before registering, and
// the caller keeps ownership until a helper closes the form.
QWidget *forma(const QString &nome, QWidget *w = nullptr)
{
    if (!w)
        w = new QWidget;
    w->setObjectName(nome);
    RegistoForms::registar(w);
    return w;
}

QStringList itens(const QComboBox &c)
{
    QStringList r;
    for (int i = 0; i < c.count(); ++i)
        r << c.itemText(i);
    return r;
}

// Deferred deletions normally wait for the event loop, which does not run between the statements
// of a test. This delivers them for all objects at once.
void apagaPendentes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

class TstMervoForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadedFormsByName();
    void closeAllButMainAndLogin();
    void progressBar();
    void progressRepaintsAtTenths_data();
    void progressRepaintsAtTenths();
    void controlsByPrefix();
    void coloursByPrefix();
    void captionOfAKey_data();
    void captionOfAKey();
    void fillCombo();
    void fillComboInsideATransaction();
    void fillOptionList();
    void fitImage();
    void fitImageErrorReported();
    void chartType();
    void coloursPerKey();
    void checkBoxFlags();
    void fontsAndPicture();
};

void TstMervoForms::loadedFormsByName()
{
    std::unique_ptr<QWidget> agencias(forma(QStringLiteral("frmTabAgencias")));
    QString nome = QStringLiteral("  frmtabagencias  ");
    // The name is passed by reference and comes back trimmed and in upper case, so callers need a
    // variable and must expect it to change.
    QVERIFY(Mervo::IsLoaded(nome));
    QCOMPARE(nome, QStringLiteral("FRMTABAGENCIAS"));
    QString outro = QStringLiteral("frmTabPaises");
    QVERIFY(!Mervo::IsLoaded(outro));

    QString n2 = QStringLiteral(" FRMTABAGENCIAS");
    // Returns false here, in step with the form being disabled, and normalises the name like
    // IsLoaded.
    QVERIFY(!Mervo::Enabled_FORM(n2, false));
    QVERIFY(!agencias->isEnabled());
    QCOMPARE(n2, QStringLiteral("FRMTABAGENCIAS"));

    // Closing will delete the form, so the unique_ptr has to let go first or it would be deleted
    // twice. The QPointer then shows when the deletion really happens.
    QPointer<QWidget> vigia(agencias.release());
    QString n3 = QStringLiteral("frmTabAgencias ");
    Mervo::Form_Fecha(n3);
    QVERIFY(!Mervo::IsLoaded(n3)); // unloaded at once ...
    QVERIFY(vigia);                // ... deleted later, when events run
    apagaPendentes();
    QVERIFY(!vigia);
}

void TstMervoForms::closeAllButMainAndLogin()
{
    QMdiArea *menu = new QMdiArea;
    forma(QStringLiteral("WMenu"), menu);
    QPointer<QWidget> login(forma(QStringLiteral("FRMLOGIN")));
    QPointer<QWidget> solto(forma(QStringLiteral("frmA")));
    QPointer<QWidget> filho(forma(QStringLiteral("frmB")));
    // The subwindow becomes the parent of frmB, so both the shell and the form inside it must go.
    QPointer<QMdiSubWindow> sub(menu->addSubWindow(filho));
    QPointer<QWidget> teimoso(forma(QStringLiteral("frmC"), new Recusa));
    menu->show();
    sub->show();
    solto->show();

    Mervo::Form_Fecha_TODAS();
    QStringList restantes;
    for (QWidget *f : RegistoForms::formas())
        restantes << f->objectName();
    // WMenu and FRMLOGIN are spared by name. frmC is left because it refused to close, and that
    // refusal does not stop the others from closing.
    QCOMPARE(restantes, (QStringList{QStringLiteral("WMenu"), QStringLiteral("FRMLOGIN"), QStringLiteral("frmC")}));
    apagaPendentes();
    QVERIFY(!solto && !filho && !sub);
    QVERIFY(login && teimoso);
    // The survivors have no parent, so the test frees them itself.
    delete teimoso;
    delete login;
    delete menu;
}

void TstMervoForms::progressBar()
{
    Mervo::prgMenu(true, 10); // no main window: nothing happens
    Mervo::prgMenu_Value();

    JanelaFalsa j;
    j.visivel = true;
    // A maximum of 0 hides the bar even though it was asked to show, since there is nothing to
    // measure against.
    Mervo::prgMenu(true, 0);
    QVERIFY(!j.visivel);
    Mervo::prgMenu(true, 25);
    QVERIFY(j.visivel);
    // Showing the bar also restarts it at 0, replacing the -1 of the fake.
    QCOMPARE(j.valor, 0.0f);
    QCOMPARE(j.max, 25.0f);
    Mervo::prgMenu(false, 25);
    QVERIFY(!j.visivel);
    Mervo::prgMenu_Value(); // hidden: no step
    QCOMPARE(j.valor, 0.0f);
}

void TstMervoForms::progressRepaintsAtTenths_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<QList<float>>("refrescos");
    // A repaint happens when the value lands exactly on a tenth of the maximum: 30 / 10 = 3, so at
    // 3, 6 and so on to 27. The final 30 is left out.
    QTest::newRow("30: nine times") << 30 << QList<float>{3, 6, 9, 12, 15, 18, 21, 24, 27};
    // None of 1/7 to 6/7 is a whole number of tenths, so the bar is never repainted on the way.
    QTest::newRow("7: never") << 7 << QList<float>{};
    QTest::newRow("10: not at 100") << 10 << QList<float>{1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("3: never") << 3 << QList<float>{};
}

void TstMervoForms::progressRepaintsAtTenths()
{
    QFETCH(int, max);
    QFETCH(QList<float>, refrescos);
    JanelaFalsa j;
    // The fake starts hidden and a hidden bar ignores steps, so it must be shown first.
    Mervo::prgMenu(true, max);
    for (int i = 0; i < max; ++i)
        Mervo::prgMenu_Value();
    // Every step counts in the value, whether or not it caused a repaint.
    QCOMPARE(j.valor, float(max));
    QCOMPARE(j.refrescos, refrescos);
}

void TstMervoForms::controlsByPrefix()
{
    QWidget f;
    // One name for each known prefix, plus gridOutro, which has none of them. EVALTotal is in
    // capitals to show that case does not matter.
    const QStringList nomes{QStringLiteral("cmdGravar"), QStringLiteral("txtNome"),  QStringLiteral("eintDias"),
                            QStringLiteral("EVALTotal"), QStringLiteral("edatInicio"), QStringLiteral("chkActivo"),
                            QStringLiteral("eselTipo"),  QStringLiteral("cmbRegiao"), QStringLiteral("optA"),
                            QStringLiteral("lblNome"),   QStringLiteral("gridOutro")};
    QMap<QString, QWidget *> c;
    for (const QString &n : nomes) {
        // All are line edits whatever their name, so only the prefix can explain a difference in
        // the result.
        auto *w = new QLineEdit(&f);
        w->setObjectName(n);
        c[n] = w;
    }
    // With the default flags this disables every known kind except labels.
    Mervo::Enabled_Objectos(&f);
    for (const QString &n : nomes)
        QCOMPARE(c[n]->isEnabled(), n == QLatin1String("lblNome") || n == QLatin1String("gridOutro"));

    for (QWidget *w : std::as_const(c))
        w->setEnabled(false);
    // In spite of its name this enables controls. All were closed just before, and only gridOutro,
    // with no known prefix, remains closed.
    Mervo::Enabled_Objectos_FALSE(&f);
    for (const QString &n : nomes)
        QCOMPARE(c[n]->isEnabled(), n != QLatin1String("gridOutro"));

    // Only the kinds flagged: text boxes left open, labels closed.
    Mervo::Enabled_Objectos(&f, false, true, true, true, true, true, true, true, true, true);
    // The first flag governs text boxes and the last one labels. Everything but gridOutro was open
    // before the call, so a closed control here was closed by it.
    QVERIFY(c[QStringLiteral("txtNome")]->isEnabled());
    QVERIFY(!c[QStringLiteral("lblNome")]->isEnabled());
    QVERIFY(!c[QStringLiteral("cmdGravar")]->isEnabled());
    // A null container must simply be ignored.
    Mervo::Enabled_Objectos(nullptr);
}

void TstMervoForms::coloursByPrefix()
{
    QWidget f;
    auto *txt = new QLineEdit(&f);
    txt->setObjectName(QStringLiteral("txtNome"));
    auto *cmd = new QPushButton(&f);
    cmd->setObjectName(QStringLiteral("cmdOk"));
    auto *chk = new QCheckBox(&f);
    chk->setObjectName(QStringLiteral("chkA"));
    auto *lbl = new QLabel(&f);
    lbl->setObjectName(QStringLiteral("lblA"));
    // Taken before any colouring, as the default window colour depends on the platform style.
    const QColor lblAntes = lbl->palette().color(QPalette::Window);
    Mervo::Cor_Objectos(&f, 0x00C08040); // red 0x40, green 0x80, blue 0xC0
    const QColor cor(0x40, 0x80, 0xC0);
    // The palette role follows the kind of control: Base for text boxes, Button for buttons,
    // Window for check boxes. Setting the wrong role would not show.
    QCOMPARE(txt->palette().color(QPalette::Base), cor);
    QCOMPARE(cmd->palette().color(QPalette::Button), cor);
    QCOMPARE(chk->palette().color(QPalette::Window), cor);
    QCOMPARE(lbl->palette().color(QPalette::Window), lblAntes); // labels off by default
    // Only the last flag, labels, is on. 255 fills the lowest byte, which is red, and the text box
    // must keep its earlier colour.
    Mervo::Cor_Objectos(&f, 255, false, false, false, false, false, false, false, false, false, true);
    QCOMPARE(lbl->palette().color(QPalette::Window), QColor(255, 0, 0));
    QCOMPARE(txt->palette().color(QPalette::Base), cor);
}

void TstMervoForms::captionOfAKey_data()
{
    QTest::addColumn<QString>("lista");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("legenda");
    const QString aut = QStringLiteral("SQL:Autenticação SQL;WIN:Autenticação Windows;");
    const QString meses = QStringLiteral("1:Janeiro;2:Fevereiro;10:Outubro;");
    QTest::newRow("exact key") << aut << "WIN" << "Autenticação Windows";
    QTest::newRow("first entry") << aut << "SQL" << "Autenticação SQL";
    QTest::newRow("a prefix is no key") << aut << "W" << "";
    QTest::newRow("nothing chosen") << meses << "" << "";
    QTest::newRow("1 is not 10") << meses << "1" << "Janeiro";
    QTest::newRow("10") << meses << "10" << "Outubro";
    QTest::newRow("case counts") << aut << "win" << "";
    QTest::newRow("no such key") << aut << "XPTO" << "";
    // The blank between the key and its colon stays part of the key, so "A" does not match. The
    // next row shows that blanks before the key and around the caption are dropped.
    QTest::newRow("blanks around pieces") << " A : um ; B:dois " << "A" << "";
    QTest::newRow("trimmed pieces") << " A:  um  ; B:dois " << "A" << "um";
    QTest::newRow("no semicolon") << "K:valor" << "K" << "valor";
    QTest::newRow("empty list") << "" << "" << "";
    // Only the first colon separates key from caption, so times can be used as captions.
    QTest::newRow("caption with colon") << "H:10:30;" << "H" << "10:30";
    // Captions are cut at 200 characters: 250 go in and 200 come out.
    QTest::newRow("200 characters") << QStringLiteral("L:") + QString(250, u'x') + u';' << "L" << QString(200, u'x');
}

void TstMervoForms::captionOfAKey()
{
    QFETCH(QString, lista);
    QFETCH(QString, chave);
    QFETCH(QString, legenda);
    QCOMPARE(Mervo::Descricao_Lista(lista, chave), legenda);
    SelOptaFalso esel;
    esel.m_lista = lista;
    esel.m_chave = chave;
    // Reading the list and key from a control must give the same caption as passing them directly.
    QCOMPARE(Mervo::Descricao_Esel(&esel), legenda);
}

void TstMervoForms::fillCombo()
{
    TestDatabase db(QStringLiteral("forms_cmb"));
    db.exec(QStringLiteral("CREATE TABLE tabpassageiros (numregisto bigint GENERATED BY DEFAULT AS IDENTITY, "
                           "codigo varchar(5), nome varchar(50), regiao varchar(30))"));
    // Norte appears twice and one region is NULL, which lets the first fill show that repeats and
    // NULLs are dropped.
    db.exec(QStringLiteral("INSERT INTO tabpassageiros (codigo, nome, regiao) VALUES ('00002', 'Rui', 'Norte'), "
                           "('00001', 'Ana', 'Sul'), ('00003', 'Eva', NULL), ('00004', 'Ivo', 'Norte'), "
                           "('00005', 'Zé', 'Açores')"));
    const Ligacao lig(db.connection());
    QComboBox cmb;
    Mervo::Carregar_CMB(&cmb, QStringLiteral("Regiao"), QStringLiteral("TabPassageiros"), lig);
    // Five rows give three items, each region once and in sorted order.
    QCOMPARE(itens(cmb), (QStringList{QStringLiteral("Açores"), QStringLiteral("Norte"), QStringLiteral("Sul")}));

    // Two fields are joined with " - " in each item. The count of 5 also shows that the three
    // earlier regions were cleared.
    Mervo::Carregar_CMB(&cmb, QStringLiteral("Codigo, Nome"), QStringLiteral("TabPassageiros"), lig);
    QCOMPARE(cmb.count(), 5);
    QCOMPARE(cmb.itemText(0), QStringLiteral("00001 - Ana"));

    // A filter fragment with its value bound (an apostrophe in it is harmless).
    Mervo::Carregar_CMB(&cmb, QStringLiteral("Nome"), QStringLiteral("TabPassageiros"), lig,
                        FragmentoSql(QStringLiteral("where regiao = ? or nome = ?"),
                                     {QStringLiteral("Norte"), QStringLiteral("O'Neil")}));
    QCOMPARE(itens(cmb), (QStringList{QStringLiteral("Ivo"), QStringLiteral("Rui")}));

    Mervo::Carregar_CMB(&cmb, QStringLiteral("Codigo,Nome,Regiao"), QStringLiteral("TabPassageiros"), lig);
    QCOMPARE(cmb.count(), 0); // three fields add nothing

    // A blank field list or a default Ligacao returns before the combo is cleared, unlike the
    // failed read further down, which empties it.
    cmb.addItem(QStringLiteral("antes"));
    Mervo::Carregar_CMB(&cmb, QStringLiteral(" "), QStringLiteral("TabPassageiros"), lig);
    Mervo::Carregar_CMB(&cmb, QStringLiteral("Regiao"), QStringLiteral("TabPassageiros"), Ligacao());
    QCOMPARE(itens(cmb), QStringList{QStringLiteral("antes")}); // nothing happens

    Mervo::Carregar_CMB(&cmb, QStringLiteral("NaoExiste"), QStringLiteral("TabPassageiros"), lig);
    QCOMPARE(cmb.count(), 0); // cleared, then the read failed silently
}

void TstMervoForms::fillComboInsideATransaction()
{
    TestDatabase db(QStringLiteral("forms_trx"));
    db.exec(QStringLiteral("CREATE TABLE t (regiao varchar(30))"));
    db.exec(QStringLiteral("INSERT INTO t VALUES ('Norte')"));
    QSqlDatabase c = db.connection();
    QVERIFY(c.transaction());
    QSqlQuery q(c);
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES ('Sul')")));
    QComboBox cmb;
    // The failing read comes first on purpose. A server such as PostgreSQL rejects every later
    // statement of a transaction after an error, so the second fill and the commit work only if
    // the failure was contained.
    Mervo::Carregar_CMB(&cmb, QStringLiteral("NaoExiste"), QStringLiteral("t"), Ligacao(c));
    Mervo::Carregar_CMB(&cmb, QStringLiteral("regiao"), QStringLiteral("t"), Ligacao(c));
    // Sul is not yet committed, so seeing it shows that the fill reads through the caller's own
    // connection.
    QCOMPARE(itens(cmb), (QStringList{QStringLiteral("Norte"), QStringLiteral("Sul")}));
    QVERIFY(c.commit()); // the failed read did not spoil the transaction
}

void TstMervoForms::fillOptionList()
{
    TestDatabase db(QStringLiteral("forms_esel"));
    db.exec(QStringLiteral("CREATE TABLE tabpaises (codigo varchar(5), designacao varchar(50))"));
    db.exec(QStringLiteral("INSERT INTO tabpaises VALUES ('PT', 'Portugal'), ('ES', 'Espanha'), (NULL, 'Nada'), "
                           "('FR', NULL)"));
    const Ligacao lig(db.connection());
    SelOptaFalso esel;
    esel.m_lista = QStringLiteral("X:antes;");
    QString descricao = QStringLiteral("Designacao");
    Mervo::Carregar_ESEL(&esel, QStringLiteral("Codigo"), descricao, QStringLiteral("TabPaises"), lig);
    // Two writes: the list is emptied, then set once in full. The row with a NULL key is dropped,
    // a NULL caption leaves FR: with nothing after it, and entries are ordered by key.
    QCOMPARE(esel.escritas, (QStringList{QString(), QStringLiteral("ES:Espanha;FR:;PT:Portugal;")}));
    QCOMPARE(esel.refrescos, 1);

    QString vazia = QStringLiteral("  ");
    Mervo::Carregar_ESEL(&esel, QStringLiteral("Codigo"), vazia, QStringLiteral("TabPaises"), lig,
                         FragmentoSql(QStringLiteral("where codigo <> ?"), {QStringLiteral("FR")}));
    // A blank caption field is replaced by the key field in the caller's own variable, so each key
    // becomes its own caption.
    QCOMPARE(vazia, QStringLiteral("Codigo"));
    QCOMPARE(esel.lista(), QStringLiteral("ES:ES;PT:PT;"));

    esel.escritas.clear();
    Mervo::Carregar_ESEL(&esel, QStringLiteral("Codigo"), descricao, QStringLiteral("TabPaises"), Ligacao());
    // Without a connection the list is not even emptied, so the control keeps what it had.
    QVERIFY(esel.escritas.isEmpty());
    Mervo::Carregar_ESEL(&esel, QStringLiteral("NaoExiste"), descricao, QStringLiteral("TabPaises"), lig);
    QCOMPARE(esel.escritas, QStringList{QString()}); // emptied, then the read failed
}

void TstMervoForms::fitImage()
{
    QWidget caixa;
    auto *img = new QLabel(&caixa);
    QPixmap pm(400, 200);
    pm.fill(Qt::darkCyan);
    img->setPixmap(pm);
    Mervo::Imagem_Ajustrar(img, 100, 100, 10, 0);
    // 400 x 200 coarsely to 83.9 x 41.9, back to 100.7 x 50.3, then 1 % to 99.7 x 49.8.
    QCOMPARE(img->size(), QSize(100, 50));
    // The label is resized, not the pixmap, so scaled contents are needed for the picture to
    // follow.
    QVERIFY(img->hasScaledContents());
    // The parent is never shown, so isVisible() would be false; isVisibleTo asks only whether the
    // label itself is hidden.
    QVERIFY(img->isVisibleTo(&caixa));
    // Centred in the box width and then shifted: 50 - 50 + 10 = 10.
    QCOMPARE(img->x(), 100 / 2 - 100 / 2 + 10);
    QVERIFY(!Ponteiro::actual());

    // An impossible box no longer shrinks for ever.
    Ponteiro::definir(Qt::PointingHandCursor);
    Mervo::Imagem_Ajustrar(img, 0, -5);
    // The size stops at one pixel or more, which is what ends the shrinking for a box of 0 by -5.
    QVERIFY(img->width() >= 1 && img->height() >= 1);
    QVERIFY(img->isVisibleTo(&caixa));
    // The pointer that was set before the call must be back afterwards, not just the default one.
    QCOMPARE(Ponteiro::actual(), std::optional<Qt::CursorShape>(Qt::PointingHandCursor));
    // The pointer state is shared by the whole program, and the next test expects none to be set.
    Ponteiro::normal();
}

void TstMervoForms::fitImageErrorReported()
{
    RecordingPrompter prompter;
    Mervo::Imagem_Ajustrar(nullptr, 100, 100);
    // A null label is reported through the prompter instead of crashing.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertError")});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Imagem_Ajustar"));
    QCOMPARE(prompter.calls.first().errorNumber, 91);
    // The pointer must also be restored on the path that ends in an error.
    QVERIFY(!Ponteiro::actual());
}

void TstMervoForms::chartType()
{
    GraficoFalso g({3, 7}, 3);
    Mervo::Grafico_MudaTipo(&g);
    // From 3 the search tries 4, 5 and 6, which are refused, and stops at 7.
    QCOMPARE(g.tipo(), 7);
    Mervo::Grafico_MudaTipo(&g); // 8 .. 15, 0 .. 3
    QCOMPARE(g.tipo(), 3);

    GraficoFalso nenhum({}, 5);
    // With no type accepted the search must give up after about one round and leave type 5 in
    // place.
    Mervo::Grafico_MudaTipo(&nenhum);
    QCOMPARE(nenhum.tipo(), 5);
    QVERIFY(nenhum.tentativas <= 17);
    Mervo::Grafico_MudaTipo(nullptr);
}

void TstMervoForms::coloursPerKey()
{
    QList<Mervo::CorChave> tabela(4); // rows 1 to 3 usable
    // The first request for a key picks a colour and stores it in the next free row, starting at
    // row 1. Asking again finds that row and returns the same colour.
    const qint32 a = Mervo::GetCores(tabela, QStringLiteral("Lisboa"));
    QCOMPARE(Mervo::GetCores(tabela, QStringLiteral("Lisboa")), a);
    // The exact colour is not fixed by the test, only that it fits in 24 bits.
    QVERIFY(a >= 0 && a <= 0xFFFFFF);
    QCOMPARE(tabela[1].chave.toString(), QStringLiteral("Lisboa"));
    QVERIFY(!tabela[0].chave.isValid());
    Mervo::GetCores(tabela, QStringLiteral("Porto"));
    Mervo::GetCores(tabela, QStringLiteral("Faro"));
    QCOMPARE(tabela[3].chave.toString(), QStringLiteral("Faro"));
    const QList<Mervo::CorChave> cheia = tabela;
    // Lisboa, Porto and Faro fill rows 1 to 3, so a fourth key gets 0 and the table must stay as
    // it was.
    QCOMPARE(Mervo::GetCores(tabela, QStringLiteral("Braga")), 0);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(tabela[i].chave, cheia[i].chave);
        QCOMPARE(tabela[i].cor, cheia[i].cor);
    }
    QList<Mervo::CorChave> vazia;
    // An empty table has not even row 0 and must not be indexed.
    QCOMPARE(Mervo::GetCores(vazia, QStringLiteral("x")), 0);
}

void TstMervoForms::checkBoxFlags()
{
    QCOMPARE(Mervo::chk_GetValue_str(1), QStringLiteral("S"));
    QCOMPARE(Mervo::chk_GetValue_str(0), QStringLiteral("N"));
    // These flags are 1 and 0, not Qt::CheckState: Qt::Checked is 2 and would give an empty text
    // here.
    QCOMPARE(Mervo::chk_GetValue_str(2), QString());
    QCOMPARE(Mervo::chk_PutValue_int(QStringLiteral("S")), 1);
    // Only an exact capital S counts as ticked; lower case or a leading blank reads as not ticked.
    QCOMPARE(Mervo::chk_PutValue_int(QStringLiteral("s")), 0);
    QCOMPARE(Mervo::chk_PutValue_int(QStringLiteral("N")), 0);
    QCOMPARE(Mervo::chk_PutValue_int(QStringLiteral(" S")), 0);
}

void TstMervoForms::fontsAndPicture()
{
    QComboBox cmb;
    cmb.addItem(QStringLiteral("velho"));
    Mervo::CarregarFontes(&cmb);
    const QStringList familias = QFontDatabase::families();
    // Equal counts show that the old item was cleared before the families were added.
    QCOMPARE(cmb.count(), familias.size());
    QCOMPARE(cmb.itemText(0), familias.first());
    // The preselected font is checked only where it is installed, so the test also passes on
    // machines without it.
    if (familias.contains(QStringLiteral("Times New Roman")))
        QCOMPARE(cmb.currentText(), QStringLiteral("Times New Roman"));

    QLabel quadro;
    quadro.resize(200, 100);
    // The white background, as large as the label, makes any dark pixel found later part of the
    // text.
    QPixmap fundo(200, 100);
    fundo.fill(Qt::white);
    quadro.setPixmap(fundo);
    Mervo::Print_no_Picture(&quadro, 20, 10, QStringLiteral("MMMM"), QStringLiteral("Liberation Serif"),
                            QStringLiteral("14"));
    const QImage img = quadro.pixmap().toImage();
    int escuros = 0, foraDaArea = 0;
    // Each dark pixel goes to one of two counters, depending on whether it lies right of and below
    // the requested point.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                (x >= 20 && y >= 10 ? escuros : foraDaArea)++;
    QVERIFY(escuros > 0);
    // The given point is the top left corner of the text. If y were taken as the baseline, the
    // letters would rise above 10 and be counted here.
    QCOMPARE(foraDaArea, 0);
    Mervo::Print_no_Picture(&quadro, 0, 0, QStringLiteral("x"), QStringLiteral("Liberation Serif"),
                            QStringLiteral("abc")); // a size that is no number: the text still goes on
    // A null picture must be tolerated without any effect.
    Mervo::Print_no_Picture(nullptr, 0, 0, QStringLiteral("x"));
}

ZELVANI_TEST_MAIN(TstMervoForms)
#include "tst_mervo_forms.moc"
