#include "output_fixture.h"

#include "shared/uistrings.h"


namespace outputtest {

template <class Base>
void ReportsOf<Base>::SetUp()
{
    Base::SetUp();
    qel::UIStrings::InitUIStrings();
    if (this->IsSkipped() || this->HasFatalFailure())
        return;
    m_db = this->newDatabase();
    m_admin = this->logonAsProgram(m_db);
    ASSERT_TRUE(m_admin);
    m_server = m_admin->serverID();
}

template <class Base>
int32_t ReportsOf<Base>::addReport(const QString& name, const QString& type, const QString& description,
                                   const QString& qelIndex, bool hidden, const QString& subType)
{
    const auto text = [](const QString& s) -> QString {
        return s.isNull() ? QStringLiteral("Null") : QLatin1Char('\'') + s + QLatin1Char('\'');
    };
    this->exec(m_admin, QStringLiteral("INSERT INTO GRReport (Name, QELType, Description, QELIndex, DontShow, Type) "
                                       "VALUES (%1, %2, %3, %4, %5, %6)")
                            .arg(text(name), text(type), text(description), text(qelIndex),
                                 hidden ? QStringLiteral("True") : QStringLiteral("False"), text(subType)));
    return this->rawValue(m_db, QStringLiteral("SELECT max(ID) FROM GRReport")).toInt();
}

template <class Base>
int32_t ReportsOf<Base>::addSaved(const QString& name, const QString& type, int filterType)
{
    this->exec(m_admin, QStringLiteral("INSERT INTO GRFilter (Name, QELType, FilterType) VALUES ('%1', '%2', %3)")
                            .arg(name, type)
                            .arg(filterType));
    return this->rawValue(m_db, QStringLiteral("SELECT max(ID) FROM GRFilter")).toInt();
}

template class ReportsOf<datatest::BackendTest>;
template class ReportsOf<datatest::DataTest>;

}  // namespace outputtest
