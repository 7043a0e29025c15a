# A small ext4 file system of the test's own, mounted from an image and shown
# to Wine as drive W: (sourced by tests and benchmarks; needs root).
# make_test_volume SIZE_MB: sets VOLUME_IMAGE, VOLUME_MOUNT and VOLUME_DRIVE;
# returns 77 (the "skipped" code) where a file system cannot be mounted.
# remove_test_volume: unmaps and unmounts it and deletes the image.
make_test_volume() {
  local size=$1
  [ "$(id -u)" = 0 ] || { echo "SKIP: mounting a test file system needs root"; return 77; }
  VOLUME_WORK=$(mktemp -d)
  VOLUME_IMAGE=$VOLUME_WORK/volume.img
  VOLUME_MOUNT=$VOLUME_WORK/mnt
  VOLUME_DRIVE='W:'
  mkdir -p "$VOLUME_MOUNT"
  truncate -s "${size}M" "$VOLUME_IMAGE"
  # No journal and no root reserve: every free block is one a program can
  # write, so what the wipe leaves is what the file system keeps for itself.
  mkfs.ext4 -q -F -m 0 -O ^has_journal -b 4096 "$VOLUME_IMAGE" || return 77
  mount -o loop "$VOLUME_IMAGE" "$VOLUME_MOUNT" 2>/dev/null || { echo "SKIP: cannot mount a loop file system"; return 77; }
  local device
  device=$(basename "$(findmnt -n -o SOURCE "$VOLUME_MOUNT")")
  # ext4 holds back clusters for itself; no program can overwrite them, so
  # they are turned off for the proof.
  [ -w "/sys/fs/ext4/$device/reserved_clusters" ] && echo 0 > "/sys/fs/ext4/$device/reserved_clusters"
  chmod 777 "$VOLUME_MOUNT"
  ln -sfn "$VOLUME_MOUNT" "$WINEPREFIX/dosdevices/w:"
  return 0
}

remove_test_volume() {
  rm -f "$WINEPREFIX/dosdevices/w:"
  [ -n "${VOLUME_MOUNT:-}" ] && mountpoint -q "$VOLUME_MOUNT" && umount "$VOLUME_MOUNT"
  [ -n "${VOLUME_WORK:-}" ] && rm -rf "$VOLUME_WORK"
  return 0
}

# Free bytes of the test volume as Linux sees them.
volume_free_bytes() { df -B1 --output=avail "$VOLUME_MOUNT" | tail -n 1 | tr -d ' '; }
