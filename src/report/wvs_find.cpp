/*
 * Looks for a text in the preview's document, one occurrence at each press. ShowProcurar blocks in
 * exec while procurar does the work: it asks the document for the next occurrence, turns to its
 * page, frames it if wanted, scrolls to it and moves this window out of the way. The position, the
 * text it belongs to and the page last found carry the search from one press to the next. The open
 * window is also kept in a static pointer, so that the closing preview can reach it.
 */
#include "report/wvs_find.h"

#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "report/documento_relatorio.h"
#include "report/numero_inicial.h"
#include "report/vista_pagina.h"
#include "report/wvs_print.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/registo_forms.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace {
// A QPointer, so it turns null by itself once the window is destroyed.
QPointer<WVSFind> &instancia()
{
    static QPointer<WVSFind> w;
    return w;
}

// A page number of 1 to 32767 written as digits.
bool paginaValida(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= 32767;
}
} // namespace

WVSFind *WVSFind::aberta()
{
    return instancia().data();
}

// Rejecting ends the exec in ShowProcurar, which then destroys its window. Does nothing when none
// is open.
void WVSFind::fechaAberta()
{
    if (WVSFind *w = aberta())
        w->reject();
}

// The window lives on the stack and is gone on return. The page numbers are only read, the text is
// ignored and the result is 0 however the window was closed.
qint32 WVSFind::ShowProcurar(ReportDocument &VP, qint16 &primeira, qint16 &ultima, const QString &,
                             WVSPrint *previsao)
{
    WVSFind janela(VP, primeira, ultima, previsao);
    janela.exec();
    return 0;
}

// Without a preview the window has no parent, and procurar skips the page label and the stepping
// aside.
WVSFind::WVSFind(ReportDocument &VP, qint16 primeira, qint16 ultima, WVSPrint *previsao)
    : QDialog(previsao, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_doc(VP),
      m_previsao(previsao)
{
    setObjectName(QStringLiteral("WVSFind"));
    setWindowTitle(QStringLiteral("Procurar"));
    // Places and sizes below are in twips and follow the screen's resolution.
    auto px = [this](int tw) { return EDiv::ConvertTwipsToPixels(this, tw); };
    setFixedSize(px(8205), px(3360));
    auto rotulo = [&](const QString &t, int x, int y) {
        auto *l = new QLabel(t, this);
        l->setGeometry(px(x), px(y), px(1800), px(285));
    };
    rotulo(QStringLiteral("Página Inicial :"), 120, 180);
    rotulo(QStringLiteral("Página Final :"), 4080, 180);
    rotulo(QStringLiteral("Texto a Procurar :"), 120, 720);
    m_ini = new QLineEdit(this);
    m_ini->setObjectName(QStringLiteral("txtPagIni"));
    m_ini->setGeometry(px(1980), px(120), px(1200), px(345));
    m_fim = new QLineEdit(this);
    m_fim->setObjectName(QStringLiteral("txtPagFim"));
    m_fim->setGeometry(px(5940), px(120), px(1200), px(345));
    m_texto = new QLineEdit(this);
    m_texto->setObjectName(QStringLiteral("txtTexto"));
    m_texto->setGeometry(px(1980), px(660), px(6000), px(345));
    m_marca = new QCheckBox(QStringLiteral("&Marcar o texto encontrado"), this);
    m_marca->setObjectName(QStringLiteral("chkMarca"));
    m_marca->setGeometry(px(1980), px(1140), px(6000), px(285));
    m_difMn = new QCheckBox(QStringLiteral("&Diferenciar Maiúsculas  e Minúsculas."), this);
    m_difMn->setObjectName(QStringLiteral("chkDifMn"));
    m_difMn->setGeometry(px(1980), px(1500), px(6000), px(285));
    m_procurar = new QPushButton(QStringLiteral("&Procurar"), this);
    m_procurar->setObjectName(QStringLiteral("cmdProcurar"));
    m_procurar->setGeometry(px(1980), px(2160), px(2175), px(735));
    m_procurar->setDefault(true);
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("cmdCancelar"));
    m_cancelar->setGeometry(px(5760), px(2160), px(2175), px(735));
    connect(m_procurar, &QPushButton::clicked, this, &WVSFind::procurar);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit *e : {m_ini, m_fim, m_texto})
        e->installEventFilter(this);

    m_fim->setText(QString::number(ultima));
    m_ini->setText(QString::number(primeira));
    // Icon, centring and dressing are extras: if one throws, the rest are skipped and the window
    // still opens.
    try {
        setWindowIcon(IconeAplicacao());
        EDiv::CenterForm(this);
        Prepara_Form(this);
    } catch (...) {
    }
    RegistoForms::registar(this);
    instancia() = this;
}

WVSFind::~WVSFind()
{
    // A window created later may have taken the place; its entry must stay.
    if (instancia() == this)
        instancia() = nullptr;
}

bool WVSFind::event(QEvent *e)
{
    // Focus is set one turn of the event loop later, after the activation has placed its own; the
    // text box as context cancels the call if it is destroyed first.
    if (e->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, m_texto, [t = QPointer<QLineEdit>(m_texto)] {
            if (t)
                t->setFocus();
        });
    return QDialog::event(e);
}

bool WVSFind::eventFilter(QObject *o, QEvent *e)
{
    auto *caixa = qobject_cast<QLineEdit *>(o);
    if (caixa && e->type() == QEvent::FocusIn)
        EDiv::SelAoEntrar(caixa);
    // Checked on leaving, not while typing, so a box may be empty for a moment. "0", "12a" and
    // "40000" all become "1".
    if (caixa && (caixa == m_ini || caixa == m_fim) && e->type() == QEvent::FocusOut
        && !paginaValida(caixa->text())) {
        // Not a page number: "1", and the focus stays.
        caixa->setText(QStringLiteral("1"));
        // Focus is still on its way to another control here, so taking it back has to wait for the
        // event loop.
        QTimer::singleShot(0, caixa, [caixa] { caixa->setFocus(); });
    }
    return QDialog::eventFilter(o, e);
}

void WVSFind::procurar()
{
    // The position belongs to the last text's occurrence: another text is looked for from the
    // top of the first page, so that one above it is not missed.
    if (m_texto->text() != m_textoProcurado) {
        m_textoProcurado = m_texto->text();
        m_posicao.reset();
    }
    // nearbyint takes halves to the even number in the default rounding mode: 2.5 gives 2 and 3.5
    // gives 4.
    int primeira = int(std::nearbyint(numeroInicial(m_ini->text())));
    const int ultima = int(std::nearbyint(numeroInicial(m_fim->text())));
    const bool marca = m_marca->isChecked();
    const bool maiusculas = m_difMn->isChecked();
    int achada = m_doc.procura(m_texto->text(), maiusculas, primeira, ultima, m_posicao);
    // An occurrence on a later page becomes the new start, and that page is searched again from
    // its top. With 1 as the last page found and a hit on 3, the first page box shows 3 and the
    // second search, again giving 3, ends the loop. Each pass needs a higher page than the one
    // before, so it cannot go round for ever.
    while (achada > m_paginaAchado) {
        primeira = achada;
        m_ini->setText(QString::number(achada));
        m_posicao = QPointF(0, 0);
        m_paginaAchado = achada;
        achada = m_doc.procura(m_texto->text(), maiusculas, primeira, ultima, m_posicao);
    }
    if (achada == -1) {
        Prompter::actual().alertInfo(QStringLiteral("Procura no documento"), QStringLiteral("Chegou ao fim da Procura!"),
                                     0, QStringLiteral("&Ok"));
        // The next press starts from the top of the page in the first box instead of going on from
        // the last occurrence.
        m_posicao = QPointF(0, 0);
        return;
    }
    m_doc.setPaginaEmVista(achada);
    if (m_previsao)
        m_previsao->ActLabelPag();
    const QRectF r = m_doc.rectanguloEncontrado();
    // The frame is drawn into the document's page, which has to be open for it and closed again
    // afterwards.
    if (marca && m_doc.abrePagina(achada)) {
        const relatorio::CorWin corAntes = m_doc.caneta.cor;
        m_doc.pincel.estilo = 1;
        m_doc.caneta.cor = 255;
        m_doc.caneta.largura = 0.2;
        m_doc.rectangulo(r.left(), r.top(), r.right(), r.bottom());
        m_doc.caneta.cor = corAntes;
        m_doc.fechaPagina();
    }
    // The extra 1000 twips below keep some of the following lines in view, not just the occurrence
    // at the very edge.
    m_doc.mostraArea(QRectF(r.topLeft(), QPointF(r.right(), r.bottom() + 1000)));
    // Comes after the scrolling, which changes where the occurrence stands on the screen.
    if (m_previsao)
        afastaDe(m_previsao->VP()->rectanguloNoEcra(achada, r));
}

// This window is modal over the preview: standing over the occurrence it would hide it.
void WVSFind::afastaDe(const QRect &ocorrencia)
{
    const int margem = EDiv::ConvertTwipsToPixels(this, 240);
    const QRect janela = frameGeometry();
    const QRect livre = ocorrencia.adjusted(-margem, -margem, margem, margem);
    // An empty rectangle means the occurrence's page is not shown, so there is nothing to uncover.
    if (ocorrencia.isEmpty() || !isVisible() || !janela.intersects(livre))
        return;
    const QRect ecra = screen()->availableGeometry();
    // Below is tried first, then above. With the screen ending at 1000, an occurrence from 880 to
    // 900, a margin of 16 and a window 250 high, 916 + 250 is too low, so the top becomes 880 - 16
    // - 250 = 614.
    int topo = ocorrencia.bottom() + margem;
    if (topo + janela.height() > ecra.bottom())
        topo = ocorrencia.top() - margem - janela.height();
    // No room above either: the window stays where it is rather than leave the screen.
    if (topo < ecra.top())
        return;
    move(janela.left(), topo);
}
