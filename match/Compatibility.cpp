// The compatibility test and the pair weight of two elements, under the current mode.
#include "match/Compatibility.h"

#include "model/Element.h"
#include "model/MatchSettings.h"

namespace trel {

namespace {

// An element's attributes as the templates read them.
struct Attributes {
    const Element& e;
    bool degenerate() const { return e.isDegenerate(); }
    double area() const { return e.area; }
    double axisRatio() const { return e.axisRatio; }
    double angle() const { return e.angle; }
    bool mayHaveAngle() const { return e.angle > -1.0; }
    bool areaPasses(double r, double least) const { return ratioPasses(e.area, r, least); }
    bool axisRatioPasses(double r, double least) const {
        return ratioPasses(e.axisRatio, r, least);
    }
    double value() const { return e.value; }
};

}  // namespace

bool Element::isCompatible(const Element& ref) const {
    Attributes probe{*this};
    return compatibleUnder(MatchSettings::current(), probe, Attributes{ref});
}

double Element::pairWeight(const Element& ref) const {
    Attributes probe{*this};
    return pairWeightUnder(MatchSettings::current().mode, probe, Attributes{ref});
}

}  // namespace trel
