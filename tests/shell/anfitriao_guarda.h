#pragma once
// A host for the menu's gate that keeps the screens it opens, never showing them.

#include "app/anfitriao_ecras.h"

#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

class AnfitriaoGuarda final : public AnfitriaoEcras {
public:
    std::vector<std::unique_ptr<QWidget>> ecras;
    QWidget *aberto(const QString &form) override
    {
        for (const auto &e : ecras)
            if (e->objectName().compare(form, Qt::CaseInsensitive) == 0)
                return e.get();
        return nullptr;
    }
    void mostra(std::unique_ptr<QWidget> ecra, bool) override { ecras.push_back(std::move(ecra)); }
    void frente(QWidget *) override {}
    void fecha(QWidget *ecra) override
    {
        std::erase_if(ecras, [ecra](const auto &e) { return e.get() == ecra; });
    }
};
