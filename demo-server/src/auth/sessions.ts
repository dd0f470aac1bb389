// Access and refresh tokens. Refresh tokens rotate: each one can be used once,
// and presenting a used one again revokes its whole family (every token that
// descends from the same sign-in).
import { randomBytes } from "node:crypto";

export interface TokenPair {
  accessToken: string;
  refreshToken: string;
  expiresIn: number;
}

interface AccessGrant {
  memberId: number;
  familyId: number;
  expiresAt: number;
}

interface RefreshGrant {
  memberId: number;
  familyId: number;
  used: boolean;
  expiresAt: number;
}

export type RotateResult =
  | { kind: "ok"; pair: TokenPair; memberId: number }
  | { kind: "unknown" }
  | { kind: "reused" }
  | { kind: "expired" };

const REFRESH_TTL_MS = 30 * 86400 * 1000;

function token(prefix: string): string {
  return prefix + randomBytes(24).toString("base64url");
}

export class Sessions {
  private access = new Map<string, AccessGrant>();
  private refresh = new Map<string, RefreshGrant>();
  private lastFamily = 0;
  /** Every token handed out in this run, for the test that looks for leaks. */
  readonly issued: string[] = [];

  constructor(public accessTtlSeconds: number) {}

  signIn(memberId: number): TokenPair {
    return this.issue(memberId, ++this.lastFamily);
  }

  rotate(refreshToken: string): RotateResult {
    const grant = this.refresh.get(refreshToken);
    if (!grant) return { kind: "unknown" };
    if (grant.used) {
      this.revokeFamily(grant.familyId);
      return { kind: "reused" };
    }
    if (grant.expiresAt <= Date.now()) {
      this.refresh.delete(refreshToken);
      return { kind: "expired" };
    }
    grant.used = true;
    return { kind: "ok", pair: this.issue(grant.memberId, grant.familyId), memberId: grant.memberId };
  }

  /** The member the access token belongs to, or null when it is unknown, revoked or expired. */
  memberOf(accessToken: string): number | null {
    const grant = this.access.get(accessToken);
    if (!grant) return null;
    if (grant.expiresAt <= Date.now()) {
      this.access.delete(accessToken);
      return null;
    }
    return grant.memberId;
  }

  /** Makes every access token expired now; refresh tokens stay usable. */
  expireAllAccess(): number {
    const count = this.access.size;
    this.access.clear();
    return count;
  }

  /** Revokes every session: access and refresh tokens alike. */
  revokeAll(): void {
    this.access.clear();
    this.refresh.clear();
  }

  /** Revokes every session of one member (blocked, deleted, password reset). */
  revokeMember(memberId: number): void {
    for (const [t, g] of this.access) if (g.memberId === memberId) this.access.delete(t);
    for (const [t, g] of this.refresh) if (g.memberId === memberId) this.refresh.delete(t);
  }

  private revokeFamily(familyId: number): void {
    for (const [t, g] of this.access) if (g.familyId === familyId) this.access.delete(t);
    for (const [t, g] of this.refresh) if (g.familyId === familyId) this.refresh.delete(t);
  }

  private issue(memberId: number, familyId: number): TokenPair {
    const accessToken = token("va_");
    const refreshToken = token("vr_");
    this.issued.push(accessToken, refreshToken);
    const now = Date.now();
    this.access.set(accessToken, { memberId, familyId, expiresAt: now + this.accessTtlSeconds * 1000 });
    this.refresh.set(refreshToken, { memberId, familyId, used: false, expiresAt: now + REFRESH_TTL_MS });
    return { accessToken, refreshToken, expiresIn: this.accessTtlSeconds };
  }
}
