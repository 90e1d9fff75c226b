#pragma once

// The catalogue as a tree (company, section, category) with product counts; it only grows here.

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include "screens/app_context.h"

class QVBoxLayout;
class QScrollArea;

namespace zv {

class EmptyState;

class CatalogScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit CatalogScreen(AppContext& ctx, QWidget* parent = nullptr);
    void setExpanded(const QString& companyId, bool expanded);
    QCoro::Task<> addCompany();
    QCoro::Task<> addSection(QString companyId);
    QCoro::Task<> addCategory(QString sectionId);
    void refresh();

  private:
    AppContext& ctx_;
    QSet<QString> expanded_;
    QScrollArea* scroll_;
    QWidget* content_ = nullptr;
    EmptyState* empty_;
};

}  // namespace zv
