// Probe: a sub-command sent by name although a typed member does its work.
void standOn(IQELDoc* grid, const Variant& bookmark)
{
    sendTo(grid, QStringLiteral("setBookmark"), bookmark);
}
