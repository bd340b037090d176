#pragma once
// The open-file chooser double: records each question and answers from a script; an empty
// script answers as a cancelled dialog (""). Installed for the object's lifetime.

#include "util/seletor_ficheiro.h"

#include <QList>
#include <QStringList>

class SeletorFicheiroGravador final : public SeletorFicheiro {
public:
    struct Chamada {
        QString titulo;
        QString inicial;
        QString filtro;
    };

    SeletorFicheiroGravador() { m_antigo = SeletorFicheiro::instalar(this); }
    ~SeletorFicheiroGravador() override { SeletorFicheiro::instalar(m_antigo); }
    SeletorFicheiroGravador(const SeletorFicheiroGravador &) = delete;
    SeletorFicheiroGravador &operator=(const SeletorFicheiroGravador &) = delete;

    QList<Chamada> calls;
    QStringList answers;

    QString escolherFicheiro(QWidget *, const QString &titulo, const QString &inicial, const QString &filtro) override
    {
        calls << Chamada{titulo, inicial, filtro};
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

private:
    SeletorFicheiro *m_antigo = nullptr;
};
