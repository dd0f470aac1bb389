// Server paths of one object and its parts.

export type ObjectId = number;
export type PdfContact = 'printer' | 'creator';

const base = (id: ObjectId) => `/api/v1/objects/${id}`;

export const objectPaths = {
  list: '/api/v1/objects',
  lastLocation: '/api/v1/objects/last-location',
  pdfContact: '/api/v1/objects/pdf-contact',
  object: base,
  attributes: (id: ObjectId) => `${base(id)}/attributes`,
  status: (id: ObjectId) => `${base(id)}/status`,
  assign: (id: ObjectId) => `${base(id)}/assign`,
  publication: (id: ObjectId) => `${base(id)}/publication`,
  photos: (id: ObjectId) => `${base(id)}/photos`,
  photo: (id: ObjectId, photoId: number | string) => `${base(id)}/photos/${photoId}`,
  photoCover: (id: ObjectId, photoId: number | string) => `${base(id)}/photos/${photoId}/cover`,
  comments: (id: ObjectId) => `${base(id)}/comments`,
  commentAttachment: (id: ObjectId, commentId: number | string) => `${base(id)}/comments/${commentId}/attachment`,
  pdf: (id: ObjectId, contact: PdfContact) => `${base(id)}/pdf?contact=${contact}`,
};

export function pdfFileName(id: ObjectId): string {
  return `object-${id}.pdf`;
}
