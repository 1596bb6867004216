"""The files an install holds, relative to its prefix: a plain `cmake --install`, and the
game's Debian package, which keeps the programs in games/ and adds Debian's own files; and the
files of the server's package."""

ICON_SIZES = (16, 32, 48, 64, 128)


def _shared_files(app_id):
    return [
        f"share/applications/{app_id}.desktop",
        *(f"share/icons/hicolor/{size}x{size}/apps/{app_id}.png" for size in ICON_SIZES),
        f"share/metainfo/{app_id}.metainfo.xml",
        "share/man/man6/skarmo.6.gz",
        "share/man/man6/skarmo-launch.6.gz",
        "share/doc/skarmo/README.md",
    ]


def installed_files(app_id):
    return sorted(_shared_files(app_id) + [
        "bin/skarmo",
        "bin/skarmo-launch",
        "share/doc/skarmo/LICENSE",
    ])


def packaged_files(app_id):
    return sorted(_shared_files(app_id) + [
        "games/skarmo",
        "games/skarmo-launch",
        "share/doc/skarmo/copyright",
        "share/doc/skarmo/changelog.Debian.gz",
        "share/lintian/overrides/skarmo",
    ])


def server_packaged_files(site_files=()):
    """The server's package, from the root: the settings and the unit outside /usr, and the
    browser site's files (relative to the site) where the build carries one."""
    return sorted([
        *(f"usr/share/skarmo-server/site/{name}" for name in site_files),
        "etc/default/skarmo-server",
        "lib/systemd/system/skarmo-server.service",
        "usr/bin/skarmo-server",
        "usr/share/doc/skarmo-server/changelog.Debian.gz",
        "usr/share/doc/skarmo-server/copyright",
        "usr/share/lintian/overrides/skarmo-server",
        "usr/share/man/man1/skarmo-server.1.gz",
    ])
