// Probe: a sub-command sent by name although a typed member does its work.
void standOn(IQELDoc* grid, const Variant& bookmark)
{
    sendTo(grid, QStringLiteral("setBookmark"), bookmark);
}

// Probe: a numbered property set by number although a typed member does its work.
void keep(const CachePtr& rows)
{
    rows->SetProp(ds::cacheprop::Save, true);
}
