// The bundle's content is compiled in by the resource compiler; this unit gives the library a body.
namespace uninstaller_resources {
int bundle = 0;
}
