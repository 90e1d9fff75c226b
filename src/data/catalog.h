#pragma once

#include <QString>
#include <memory>

#include "data/fingerprint.h"
#include "data/json_read.h"

namespace zv {

// The three levels of the catalog: company (a brand), section under a company, category under a
// section. Colours are 32-bit ARGB values.

class Company {
  public:
    QString id;  // "co-general" for the built-in one
    QString name;
    qint64 color = 0;

    static std::shared_ptr<Company> fromJson(JsonIn o);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

class Section {
  public:
    QString id;  // "sec-general" for the built-in one
    QString companyId;
    QString name;

    static std::shared_ptr<Section> fromJson(JsonIn o);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

class ProductCategory {
  public:
    QString id;  // "cat-general" for the built-in one
    QString sectionId;
    QString name;
    qint64 color = 0;

    static std::shared_ptr<ProductCategory> fromJson(JsonIn o);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

}  // namespace zv
