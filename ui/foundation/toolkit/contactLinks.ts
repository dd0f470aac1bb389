/**
 * Addresses for the system opener built from a phone or an e-mail as the
 * server gives them. Null when the text cannot be dialled or written to, so
 * the screen shows it as plain text instead of a link that goes nowhere.
 */

/** "tel:" with the digits and one leading "+"; a Russian "8…" of eleven digits dials as "+7…". */
export function telHref(phone: string | null | undefined): string | null {
  const text = (phone ?? '').trim();
  let digits = text.replace(/\D/g, '');
  if (digits.length < 3) return null;
  if (text.startsWith('+')) return `tel:+${digits}`;
  if (digits.length === 11 && digits.startsWith('8')) digits = `7${digits.slice(1)}`;
  return digits.length === 11 && digits.startsWith('7') ? `tel:+${digits}` : `tel:${digits}`;
}

// One "@", something on each side, a dot in the domain, no spaces; nothing that
// would add headers or parts to the address ("?", "&", "#", "%", angle brackets).
const EMAIL = /^[^\s@?&#%<>,;:"]+@[^\s@?&#%<>,;:"]+\.[^\s@?&#%<>,;:"]+$/;

export function mailtoHref(email: string | null | undefined): string | null {
  const text = (email ?? '').trim();
  return EMAIL.test(text) ? `mailto:${text}` : null;
}
