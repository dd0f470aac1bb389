// What the side panel of an object card shows: photos, portals and comments.

export interface Photo {
  id: number | string;
  url: string;
  thumbUrl?: string | null;
  fileName: string;
  isCover: boolean;
}

export interface PublicationEntry {
  platform: string;
  label: string;
  enabled: boolean;
}

export interface ObjectComment {
  id: number | string;
  userName: string;
  createdAt: string;
  text: string;
  attachmentUrl?: string | null;
  attachmentFileName?: string | null;
}

/** The tile's image: the thumbnail when there is one. */
export function photoSource(photo: Photo): string {
  return photo.thumbUrl || photo.url;
}

/** A comment's time in the ru-RU default form, dd.mm.yyyy, hh:mm:ss; "—" when unreadable. */
export function commentTime(createdAt: string | null | undefined): string {
  if (!createdAt) return '—';
  const date = new Date(createdAt);
  return Number.isNaN(date.getTime()) ? '—' : date.toLocaleString('ru-RU');
}
