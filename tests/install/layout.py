"""The files an install holds, relative to its prefix: a plain `cmake --install`, and the
Debian package, which keeps the programs in games/ and adds Debian's own files."""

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
