#pragma once

#include <QString>
#include <vector>

#include "platform/db/DbValue.h"

// Statements that differ only in their values share one prepared form: the literals of an
// SQLite statement become numbered parameters (?1, ?2, ...) and their values are kept beside.
namespace db::sqlite {

struct Shape {
    QString sql;                  // the statement with ?N in place of its literals
    std::vector<DbValue> values;  // value of ?1, ?2, ...
    bool shared = false;          // false: run the statement as it stands (DDL, named parameters)
};

Shape shapeOf(const QString& statement);

}  // namespace db::sqlite
