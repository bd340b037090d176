#pragma once
// The decoration every window gives itself when it loads: its help identifier, its window
// icon chosen by its name, and a picture for each graphical button without one, chosen by the
// button's name. The patterns live in the image store (frm_icons.h); a screen added later is
// decorated by following the naming patterns, without code of its own. Decoration reports
// nothing and does nothing while screens are built only for the rights inventory.

#include "app/frm_icons.h"

#include <QList>
#include <QString>

class QWidget;

// Dynamic properties: the help identifier F1 opens the manual at, and the graphical style of
// a push, radio or check button (set by the screens where their buttons are graphical).
inline constexpr char PropriedadeHelpContextID[] = "HelpContextID";
inline constexpr char PropriedadeGraphical[] = "graphical";

// Name against pattern, both lower-cased: "*", "?", "#", "[...]" and "[!...]".
bool CoincideNome(const QString &nome, const QString &padrao);

// The image (index into `imagens`) whose picture a form of that name gets: the first image with
// a matching pattern, replaced by every later image whose tag's first piece matches; -1 when
// none matches (the store's own icon).
int EscolheIconeForm(const QString &nomeForm, const QList<ImagemLista> &imagens);
// The first image with a pattern that the control's name matches; -1 when none.
int EscolheImagemBotao(const QString &nomeControlo, const QList<ImagemLista> &imagens);

// Both options; failures ignored.
void Prepara_Form(QWidget *form);
void Decora_Form(QWidget *form, bool blnComIcon, bool blnComBotoes);
void Decora_Botoes(QWidget *form);
