/*
 * Imports trips from a spreadsheet in two steps, with the grid as the place where they meet.
 * Loading copies the sheet's first row into the column titles and its filled rows into ticked grid
 * rows; processing turns the ticked rows into trips and writes them together. Carrega has to
 * create the grid's columns before either step, and m_ocupado keeps the two from overlapping. Both
 * steps handle a RuntimeError and a lack of memory with a message.
 */
#include "movements/frm_mov_viagens_importa_excel.h"

#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "movements/importa_viagens_dados.h"
#include "movements/leitor_folha.h"
#include "services/pesquisa_tabelas.h"
#include "util/ediv.h"
#include "util/espera_visivel.h"
#include "util/memoria_esgotada.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/runtime_error.h"
#include "util/seletor_ficheiro.h"
#include "util/sessao.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>

#include <array>
#include <new>
#include <vector>

const QString frmMovViagens_ImportaExcel::Caption = QStringLiteral("Importar de Viagens (Ficheiro de Excel)");

namespace {

const QString TituloPerguntas = QStringLiteral("Importação de Viagens");
const QString Sim = QStringLiteral("&Sim");
const QString Nao = QStringLiteral("&Não");

// The name that ties a sheet column to its grid column. especColunas creates the columns under it
// and colunasGrelha looks them up by it, so both must go through this function.
QString campo(int n)
{
    return QStringLiteral("Coluna") + QString::number(n);
}

// Builds one slash-terminated entry for each sheet column; the first is "Coluna
// 1,1000,,,Coluna1/".
QString especColunas()
{
    QString e;
    for (int n = 1; n <= LeitorFolha::Colunas; ++n)
        e += QStringLiteral("Coluna ") + QString::number(n) + QStringLiteral(",1000,,,") + campo(n) + u'/';
    return e;
}

// The grid column of each sheet column (by field name), -1 where the grid has none.
std::array<int, LeitorFolha::Colunas> colunasGrelha(const GridView *g)
{
    std::array<int, LeitorFolha::Colunas> r{};
    for (int n = 1; n <= LeitorFolha::Colunas; ++n)
        r[std::size_t(n - 1)] = MervoListas::ColunaDoCampo(g, campo(n));
    return r;
}

QSqlDatabase bd()
{
    // With false, Qt returns the named connection without trying to open it if it is closed.
    return QSqlDatabase::database(LigacaoGeral, false);
}

} // namespace

frmMovViagens_ImportaExcel::frmMovViagens_ImportaExcel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMovViagens_ImportaExcel"));
    setWindowTitle(Caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const auto px = [this](int t) { return ControloBase::twipsParaPixels(this, t); };
    setFixedSize(px(13950), px(6615));

    m_grelha = new GridView(this);
    m_grelha->setObjectName(QStringLiteral("lvwFicheiro"));
    m_grelha->setGeometry(px(120), px(120), px(13710), px(5295));
    m_grelha->setToolTip(QStringLiteral("Registo de cor Azul= Formação"));
    m_ficheiro = new QLabel(this);
    m_ficheiro->setObjectName(QStringLiteral("lblFicheiro"));
    m_ficheiro->setGeometry(px(120), px(5535), px(7455), px(735));
    m_ficheiro->setWordWrap(true);
    m_ficheiro->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_ficheiro->setFrameShape(QFrame::Panel);
    m_ficheiro->setFrameShadow(QFrame::Sunken);
    const auto botao = [&](const char *nome, const QString &texto, int x) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QLatin1String(nome));
        b->setGeometry(px(x), px(5535), px(1935), px(735));
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
        // one of them.
        b->setAutoDefault(false);
        return b;
    };
    m_cmdFicheiro = botao("cmdFicheiro", QStringLiteral("&Ficheiro"), 7815);
    m_cmdProcessar = botao("cmdProcessar", QStringLiteral("&Processar"), 9855);
    m_cmdFechar = botao("cmdFechar", QStringLiteral("&Fechar"), 11895);
    connect(m_cmdFicheiro, &QPushButton::clicked, this, &frmMovViagens_ImportaExcel::cmdFicheiro_Click);
    connect(m_cmdProcessar, &QPushButton::clicked, this, &frmMovViagens_ImportaExcel::cmdProcessar_Click);
    connect(m_cmdFechar, &QPushButton::clicked, this, &frmMovViagens_ImportaExcel::cmdFechar_Click);
    RegistoForms::registar(this);
}

// The load, to be run after construction. While rights are being gathered it stops before the grid
// gets its columns, so the dialog is not ready for a file in that case.
void frmMovViagens_ImportaExcel::Carrega()
{
    if (CriandoAcessos)
        return;
    setWindowIcon(IconeAplicacao());
    EDiv::CenterForm(this);
    MervoListas::Cria_lvwLISTA(m_grelha, especColunas());
    m_ficheiro->setText(QDir::homePath());
    Prepara_Form(this);
}

void frmMovViagens_ImportaExcel::cmdFicheiro_Click()
{
    // The label doubles as memory of the last place: it holds a folder at first and a file path
    // after a choice, so the file's folder is taken in the second case.
    const QString inicial = QFileInfo(m_ficheiro->text()).isDir() ? m_ficheiro->text()
                                                                  : QFileInfo(m_ficheiro->text()).path();
    carregaFicheiro(SeletorFicheiro::actual().escolherFicheiro(this, Caption, inicial,
                                                                QStringLiteral("Ficheiro Excel(*.xls *.xlsx)")));
}

void frmMovViagens_ImportaExcel::carregaFicheiro(const QString &caminho)
{
    m_ficheiro->setText(caminho);
    if (caminho.isEmpty())
        return;
    // m_ocupado is looked at after the answer, so work begun while the question was open also
    // stops this load.
    if (Prompter::actual().alertYesNo(TituloPerguntas, QString(), QStringLiteral("Carregar o ficheiro seleccionado?"),
                                      1, Sim, Nao, 1)
            != 1
        || m_ocupado)
        return;
    m_ocupado = true;
    {
        const Ponteiro::Ocupado ampulheta;
        try {
            // A file that cannot be read raises here, before the clearing below, and the rows
            // loaded earlier stay in the grid.
            const LeitorFolha folha(caminho); // read whole and closed before the grid changes
            GridModel *m = m_grelha->modelo();
            m->limpaLinhas();
            m_grelha->setCaixas(true);
            const auto colunas = colunasGrelha(m_grelha);
            // Row 1 of the sheet supplies the titles. Sheet columns count from 1 and the array
            // from 0; a column the grid lacks is left out.
            for (int n = 1; n <= LeitorFolha::Colunas; ++n)
                if (const int c = colunas[std::size_t(n - 1)]; c >= 0)
                    m->setTextoColuna(c, folha.texto(1, n));

            const QColor azul(0, 0, 255);
            std::vector<LinhaGrelha> lote;
            for (int r = 2; r <= folha.ultimaLinha(); ++r) {
                // A row with a blank first column is skipped, so grid and sheet rows can drift
                // apart: with sheet row 3 blank, sheet row 4 becomes the second grid row.
                if (EDiv::TrimBrancos(folha.texto(r, 1)).isEmpty())
                    continue;
                LinhaGrelha l;
                l.celulas.resize(m->colunas());
                // Rows start ticked, and cmdProcessar_Click takes the ticked ones, so the user
                // unticks what should not be imported.
                l.marcada = true;
                for (int n = 1; n <= LeitorFolha::Colunas; ++n)
                    if (const int c = colunas[std::size_t(n - 1)]; c >= 0)
                        l.celulas[c] = folha.texto(r, n);
                // The word in column 11, in upper or lower case, paints the whole row blue, as the
                // grid's tooltip explains.
                if (folha.texto(r, 11).toUpper().contains(QStringLiteral("FORMAÇÃO")))
                    l.cores = QList<QColor>(m->colunas(), azul);
                lote.push_back(std::move(l));
            }
            m->acrescentaLinhas(std::move(lote));
            // The row count is also the number of the last row, which is therefore the one
            // selected.
            m_grelha->seleccionaLinha(m_grelha->linhas());
        } catch (const RuntimeError &e) {
            // The normal pointer is restored before the box opens, as the busy pointer's object
            // lives on until the end of the enclosing block.
            Ponteiro::normal();
            Prompter::actual().messageBox(e.info().description, IconeCaixa::Critico);
        } catch (const std::bad_alloc &) {
            // The sheet read so far went with the unwinding; no half of it stays in the grid.
            m_grelha->modelo()->limpaLinhas();
            Ponteiro::normal();
            Prompter::actual().messageBox(MemoriaEsgotada::ficheiro(QFileInfo(caminho).fileName()), IconeCaixa::Critico);
        }
    }
    m_ocupado = false;
    m_grelha->setFocus();
}

// Converts the ticked rows first and writes afterwards in one call. An error raised while
// converting therefore ends the import before anything has been written.
void frmMovViagens_ImportaExcel::cmdProcessar_Click()
{
    if (m_grelha->linhas() == 0 || m_ocupado)
        return;
    if (Prompter::actual().alertYesNo(TituloPerguntas, QString(), QStringLiteral("Importar Registos da Grelha?"), 1,
                                      Sim, Nao, 1)
        != 1)
        return;
    m_ocupado = true;
    try {
        const Ponteiro::Ocupado ampulheta;
        GridModel *m = m_grelha->modelo();
        const auto colunas = colunasGrelha(m_grelha);
        // One lookup object serves all the rows of this run.
        ImportaViagens::Pesquisas pesquisas(bd());
        QList<ViagemDados> viagens;
        int naoProcessadas = 0;
        for (int r = 0; r < m->linhas(); ++r) {
            if (!m->marcada(r))
                continue;
            ImportaViagens::Celulas c;
            // Cells go in sheet order, index 0 for Coluna1; a column missing from the grid is
            // passed as an empty string.
            for (std::size_t n = 0; n < c.size(); ++n)
                c[n] = colunas[n] >= 0 ? m->celula(r, colunas[n]) : QString();
            if (auto v = pesquisas.viagem(c)) {
                viagens << std::move(*v);
            } else {
                // A row that gives no trip loses its tick and is counted for the report, so after
                // the run the user can see which rows were left out.
                m->setMarcada(r, false);
                ++naoProcessadas;
            }
        }
        int gravadas = 0;
        {
            const EsperaVisivel espera;
            // The report shows the count returned here, not the length of the list.
            gravadas = ImportaViagens::grava(bd(), EstadoLogin::actual().UtilizadorActual,
                                             QFileInfo(m_ficheiro->text()).fileName(), viagens);
        }
        QString relatorio = QStringLiteral("\r\nRelatório:\r\n      ") + QString::number(gravadas)
                            + QStringLiteral(" Viagens Processadas.");
        if (naoProcessadas > 0)
            relatorio += QStringLiteral("\r\n      ") + QString::number(naoProcessadas)
                         + QStringLiteral(" Viagens Não Processadas.");
        Ponteiro::normal();
        Prompter::actual().alertInfo(QStringLiteral("Fim de Processamento."), relatorio, 0, QStringLiteral("&Ok"));
    } catch (const RuntimeError &e) {
        Ponteiro::normal();
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, Caption, QStringLiteral("Processar"));
    } catch (const std::bad_alloc &) {
        Ponteiro::normal();
        Prompter::actual().messageBox(MemoriaEsgotada::ficheiro(QFileInfo(m_ficheiro->text()).fileName()),
                                      IconeCaixa::Critico);
    }
    // Reached after success and after both handled failures, so the buttons work again.
    m_ocupado = false;
}

void frmMovViagens_ImportaExcel::cmdFechar_Click() { close(); }
