// Pictures kept in long byte columns, shown in a picture label, with a disk cache.
#include "util/ediv.h"

#include "util/campos_longos.h"
#include "util/erros_numeros.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/sessao.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSqlQuery>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace {

// Error number used when a file cannot be read as a picture, and when ReziseImagem finds no pixmap
// in its source.
constexpr qint32 ImagemInvalida = 481;

// What a cleared picture holds.
const QByteArray ImagemApagada(2, '\0');

// The default pointer when the read ends, however it ends.
struct AmpulhetaAteAoFim {
    AmpulhetaAteAoFim() { Ponteiro::definir(Qt::WaitCursor); }
    ~AmpulhetaAteAoFim() { Ponteiro::normal(); }
    // A copy would restore the pointer from its own destructor, while the read is still going on.
    AmpulhetaAteAoFim(const AmpulhetaAteAoFim &) = delete;
    AmpulhetaAteAoFim &operator=(const AmpulhetaAteAoFim &) = delete;
};

// Sets no order and no limit; lerValor takes the first row that comes, so the filter should single
// one out.
FragmentoSql selecao(const QString &tabela, const QString &campo, const FragmentoSql &where)
{
    FragmentoSql sql(QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela);
    if (!where.emBranco())
        sql += FragmentoSql(QStringLiteral(" WHERE ")) + where;
    return sql;
}

// The picture in a stored value, transparency kept; a null image when no loader accepts it.
QImage imagemDeBytes(const QByteArray &bytes)
{
    // The reader opens the buffer itself. The buffer is declared first so that it outlives the
    // reader.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader leitor(&buffer);
    // Applies the orientation stored with the picture, so that a turned photograph is shown
    // upright.
    leitor.setAutoTransform(true);
    return leitor.read();
}

// Accepts a null label, which lets a picture be stored or fetched without a control to show it.
void mostrar(QLabel *ctrl, const QImage &imagem)
{
    if (ctrl)
        ctrl->setPixmap(QPixmap::fromImage(imagem));
}

void limpar(QLabel *ctrl)
{
    if (ctrl)
        ctrl->clear();
}

// The stored value of the first row a select gives, or nothing when there is no row.
// Throws RuntimeError on a database error.
std::optional<QByteArray> lerValor(const QSqlDatabase &db, const FragmentoSql &sql)
{
    const std::optional<CamposLongos::Lido> lido = CamposLongos::lerPrimeiro(db, sql);
    if (!lido)
        return std::nullopt;
    // A row whose column is null gives an empty array, which stays distinct from the nullopt of a
    // missing row.
    return lido->valor.toByteArray();
}

// Common body of the two AddImagemToTable methods. The bytes of the file are stored as read, not
// encoded again. An empty path stores ImagemApagada instead and leaves the label as it is.
bool guardarImagem(const QString &caminho, QLabel *ctrl, const QSqlDatabase &db, const QString &tabela,
                   const QString &campo, const FragmentoSql &where)
{
    try {
        QByteArray bytes = ImagemApagada;
        if (!caminho.isEmpty()) {
            // Loading comes before the update: a file that is missing or holds no picture throws
            // here, and the column keeps its value.
            mostrar(ctrl, EDiv::LoadNewPicture(caminho));
            bytes = CamposLongos::lerFicheiro(caminho);
        }
        // No row updated is raised as an error, so that it reaches the user through the same
        // message as a database failure.
        if (CamposLongos::executar(db, CamposLongos::actualizaPrimeira(tabela, campo, bytes, where)) < 1)
            throw RuntimeError(3021, QStringLiteral("Não há nenhum registo seleccionado."));
        return true;
    } catch (const RuntimeError &e) {
        Prompter::actual().alertError(QStringLiteral("EDIV"), QStringLiteral("AddImagemToTable"), 0, e.number(),
                                      e.info().description, &e.info());
        return false;
    }
}

// Shows a cached picture; false when there is none or it holds no picture.
bool mostrarDaCache(QLabel *ctrl, const QString &ficheiro)
{
    if (ficheiro.isEmpty() || !QFileInfo::exists(ficheiro))
        return false;
    QImageReader leitor(ficheiro);
    leitor.setAutoTransform(true);
    const QImage imagem = leitor.read();
    // An unreadable cache file counts as absent: the caller goes on to the stored value, and
    // guardarEMostrar writes the file again.
    if (imagem.isNull())
        return false;
    mostrar(ctrl, imagem);
    return true;
}

// Keeps the value in the cache (when there is a key) and shows it.
void guardarEMostrar(QLabel *ctrl, const QByteArray &bytes, const QString &ficheiroCache)
{
    if (!ficheiroCache.isEmpty()) {
        // The cache folder may not exist yet. The result of the write is not used, as the picture
        // is shown from the bytes in memory.
        QDir().mkpath(QFileInfo(ficheiroCache).absolutePath());
        CamposLongos::escreverFicheiro(ficheiroCache, bytes);
    }
    const QImage imagem = imagemDeBytes(bytes);
    if (!imagem.isNull())
        mostrar(ctrl, imagem);
}

// Device-independent pixels to units of a scale mode, across and down.
std::pair<double, double> unidadesPorPixel(const QWidget *caixa, int ScaleMode)
{
    // Each mode is its units per inch divided by the dots per inch of the widget. At 96 dpi mode 1
    // gives 1440 / 96 = 15 per pixel.
    if (!caixa)
        throw RuntimeError(ErroNumero::ObjectoNaoDefinido, QStringLiteral("Variável não inicializada"));
    const double x = caixa->logicalDpiX(), y = caixa->logicalDpiY();
    switch (ScaleMode) {
    case 1: return {1440.0 / x, 1440.0 / y};
    case 2: return {72.0 / x, 72.0 / y};
    case 3: return {1.0, 1.0};
    // Character units are 120 twips wide and 240 high, so the two directions differ: at 96 dpi,
    // 0.125 across and 0.0625 down.
    case 4: return {1440.0 / x / 120.0, 1440.0 / y / 240.0};
    case 5: return {1.0 / x, 1.0 / y};
    case 6: return {25.4 / x, 25.4 / y};
    case 7: return {2.54 / x, 2.54 / y};
    case 8: return {2540.0 / x, 2540.0 / y};
    default:
        throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Modo de escala inválido"));
    }
}

// The longer side starts at its maximum and comes down by 0.1 until the other side, `razao`
// times it, fits. The steps are counted at once: stepping by 0.1 would never end where 0.1 is
// below single-precision resolution. Where it is below double resolution too, the exact fit.
void ajustar(float maxLongo, float maxCurto, float razao, float &longo, float &curto)
{
    // With maxima 10 and 5 and razao 0.75, curto starts at 7.5 and is too long. alvo is 6.67, 34
    // steps bring longo to 6.6, and curto becomes 4.95.
    longo = maxLongo;
    curto = razao * longo;
    if (!(curto > maxCurto))
        return;
    const double alvo = double(maxCurto) / double(razao);
    const double passos = std::ceil((double(maxLongo) - alvo) / 0.1);
    double escolhido = double(maxLongo) - passos * 0.1;
    if (!(escolhido <= alvo && escolhido > alvo - 0.2))
        escolhido = alvo;
    longo = static_cast<float>(escolhido);
    // Single-precision rounding may leave the other side a hair too long.
    for (int i = 0; i < 64 && razao * longo > maxCurto; ++i)
        longo = std::nextafter(longo, -std::numeric_limits<float>::infinity());
    // Computed again from the final longo, so that the two sides keep the proportion.
    curto = razao * longo;
}

} // namespace

bool EDiv::AddImagemToTable(const QString &strImgFilePath, QLabel *ctrlPicture, const QSqlDatabase &ConnDB,
                            const QString &strTable, const QString &strField, const FragmentoSql &sqlWHERE)
{
    return guardarImagem(strImgFilePath, ctrlPicture, ConnDB, strTable, strField, sqlWHERE);
}

bool EDiv::AddImagemToTable1(const QString &strImgFilePath, QLabel *ctrlPicture, const QSqlDatabase &ConnDB,
                             const QString &strTable, const QString &strField, const FragmentoSql &sqlWHERE)
{
    return guardarImagem(strImgFilePath, ctrlPicture, ConnDB, strTable, strField, sqlWHERE);
}

// Neither clears the label first nor uses the cache: with no row, an unreadable value or a
// database error, the previous picture stays.
void EDiv::GetImagemFromTable(QLabel *ctrlPicture, const QSqlDatabase &ConnDB, const QString &strTable,
                              const QString &strField, const FragmentoSql &sqlWHERE)
{
    const AmpulhetaAteAoFim ampulheta;
    try {
        const std::optional<QByteArray> valor = lerValor(ConnDB, selecao(strTable, strField, sqlWHERE));
        if (!valor)
            return;
        const QImage imagem = imagemDeBytes(*valor);
        if (!imagem.isNull())
            mostrar(ctrlPicture, imagem);
    } catch (const RuntimeError &) {
        // Silent: the control keeps what it held.
    }
}

// Clears the label, tries the disk cache and asks the database only when that fails. A cached file
// is shown without checking the table, so DataSys must change whenever the picture does, or the
// earlier one keeps appearing.
void EDiv::GetImagemFromTable1(QLabel *ctrlPicture, const QSqlDatabase &ConnDB, const QString &strTable,
                               const QString &strField, const FragmentoSql &sqlWHERE,
                               const QString &TabelaDiskCache, const QString &Codigo, const QString &DataSys)
{
    limpar(ctrlPicture);
    const AmpulhetaAteAoFim ampulheta;
    const QString cache = FicheiroCacheImagem(TabelaDiskCache, Codigo, DataSys);
    if (mostrarDaCache(ctrlPicture, cache))
        return;
    try {
        const std::optional<QByteArray> valor = lerValor(ConnDB, selecao(strTable, strField, sqlWHERE));
        if (valor)
            guardarEMostrar(ctrlPicture, *valor, cache);
    } catch (const RuntimeError &) {
        // Silent: no picture.
    }
}

// Works like GetImagemFromTable1, but takes the value from a query the caller has already run and
// placed on a record; the query is not moved here.
void EDiv::GetImagemFromTable1_Rst(QLabel *ctrlPicture, const QString &strField, const QSqlQuery &rsImage,
                                   const QString &Tabela, const QString &Codigo, const QString &DataSys)
{
    limpar(ctrlPicture);
    const AmpulhetaAteAoFim ampulheta;
    const QString cache = FicheiroCacheImagem(Tabela, Codigo, DataSys);
    if (mostrarDaCache(ctrlPicture, cache))
        return;
    if (rsImage.isActive() && rsImage.isValid())
        guardarEMostrar(ctrlPicture, rsImage.value(strField).toByteArray(), cache);
}

QString EDiv::FicheiroCacheImagem(const QString &Tabela, const QString &Codigo, const QString &DataSys)
{
    // Without a table or a DataSys there is no key: the empty path turns off both reading and
    // writing of the cache. An empty Codigo is accepted.
    if (Tabela.isEmpty() || DataSys.isEmpty())
        return QString();
    // The name is cleaned after joining, so a DataSys with colons works: "Artigos", "12" and
    // "10:30" end in "Artigos_12_10 30.bin", after the database name.
    const QString nome = CheckFileName(EstadoLogin::actual().BaseDadosActual + Tabela + u'_' + Codigo + u'_'
                                       + DataSys + QStringLiteral(".bin"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(nome);
}

QImage EDiv::LoadNewPicture(const QString &FileName)
{
    // A folder is refused here as well, and the caller can tell a missing file from one that holds
    // no picture by the error number.
    if (!QFileInfo(FileName).isFile())
        throw RuntimeError(ErroNumero::FicheiroNaoEncontrado, QStringLiteral("Ficheiro não encontrado: ") + FileName);
    QImageReader leitor(FileName);
    leitor.setAutoTransform(true);
    const QImage imagem = leitor.read();
    if (imagem.isNull())
        throw RuntimeError(ImagemInvalida, QStringLiteral("Imagem inválida: ") + leitor.errorString());
    return imagem;
}

void EDiv::FitImageToHole(const QImage &Image, const QWidget *picAux, float MaxHeight, float MaxWidth, int ScaleMode,
                          float &ByRefHeight, float &ByRefWidth)
{
    // The image is measured in pixels, so it is converted to the units of ScaleMode; MaxHeight and
    // MaxWidth must already be in them, and the results come back in them.
    const auto [porX, porY] = unidadesPorPixel(picAux, ScaleMode);
    FitImageToHole(static_cast<float>(Image.height() * porY), static_cast<float>(Image.width() * porX), MaxHeight,
                   MaxWidth, ByRefHeight, ByRefWidth);
}

// Finds the largest size of the same proportions that fits the maxima. The longer side starts from
// its maximum whatever the size of the image, so a small picture is enlarged.
void EDiv::FitImageToHole(float H, float W, float MaxHeight, float MaxWidth, float &ByRefHeight, float &ByRefWidth)
{
    // A zero side would mean dividing by zero below.
    if (H == 0.0f || W == 0.0f) {
        ByRefHeight = 0.0f;
        ByRefWidth = 0.0f;
        return;
    }
    // Passing the longer side first keeps razao at 1 or below. The output arguments swap along
    // with the maxima.
    if (H > W)
        ajustar(MaxHeight, MaxWidth, W / H, ByRefHeight, ByRefWidth);
    else
        ajustar(MaxWidth, MaxHeight, H / W, ByRefWidth, ByRefHeight);
}

// Redraws the pixmap of one label, scaled, into the other. NewHeigh and NewWidth are in twips, as
// scale mode 1 is passed on.
void EDiv::ReziseImagem(QLabel *PicOriginal, QLabel *PicDestino, float NewHeigh, float NewWidth)
{
    if (!PicOriginal || !PicDestino)
        throw RuntimeError(ErroNumero::ObjectoNaoDefinido, QStringLiteral("Variável não inicializada"));
    const QPixmap original = PicOriginal->pixmap();
    if (original.isNull())
        throw RuntimeError(ImagemInvalida, QStringLiteral("Imagem inválida"));
    float altura = 0, largura = 0;
    FitImageToHole(original.toImage(), PicDestino, NewHeigh, NewWidth, 1, altura, largura);

    // Twips to the destination's pixels.
    const double pxX = PicDestino->logicalDpiX() / 1440.0, pxY = PicDestino->logicalDpiY() / 1440.0;
    // A label with no area would give a null pixmap, on which QPainter cannot draw.
    const QSize tamanho = PicDestino->size().expandedTo(QSize(1, 1));
    QPixmap destino(tamanho);
    // A new pixmap has undefined content, and the picture may cover only part of it or be
    // transparent.
    destino.fill(PicDestino->palette().color(PicDestino->backgroundRole()));
    {
        // The inner block ends the painter before destino is handed to the label.
        QPainter p(&destino);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRectF(0, 0, largura * pxX, altura * pxY), original, QRectF(original.rect()));
    }
    PicDestino->setPixmap(destino);
}
