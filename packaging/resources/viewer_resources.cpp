// The bundle's content is compiled in by the resource compiler; this unit gives the library a body.
namespace viewer_resources {
int bundle = 0;
}
