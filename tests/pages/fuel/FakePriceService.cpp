// The fake price service's answers.
#include "tests/pages/fuel/FakePriceService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kx::test {

TFakeHttpServer::TAnswer FakePriceService(const TFakeHttpServer::TRequest& request) {
    // A body that is not valid JSON or has no positions gives an empty array, and the answer is
    // then a success without stations.
    const QJsonArray positions = QJsonDocument::fromJson(request.Body).object().value("positions").toArray();
    QJsonArray stations;
    const auto add = [&stations](const QString& id, double lat, double lng, int e10) {
        stations.append(QJsonObject{{"id", id},
                                    {"name", "Aral " + id},
                                    {"street", "Hauptstraße"},
                                    {"place", "Kassel"},
                                    {"lat", lat},
                                    {"lng", lng},
                                    {"isOpen", true},
                                    {"e10", e10}});
    };
    for (const QJsonValue& p : positions) {
        const QJsonObject o = p.toObject();
        const QString id = o.value("id").toString();
        const double lat = o.value("lat").toDouble(), lng = o.value("lon").toDouble();
        // A search gets two stations north of the position, about 1 and 2 km away, with the nearer
        // one cheaper. Other ids get one station at the position itself.
        if (id == QLatin1String("search")) {
            add("north1", lat + 0.009, lng, 1650);
            add("north2", lat + 0.018, lng, 1750);
        } else {
            // The count before adding makes prices differ within one answer: two such ids get 1700
            // and 1701.
            add(id, lat, lng, 1700 + stations.size());
        }
    }
    return {200,
            QJsonDocument(QJsonObject{{"ok", true}, {"stations", stations}}).toJson(),
            {{"Content-Type", "application/json"}}};
}

} // namespace kx::test
