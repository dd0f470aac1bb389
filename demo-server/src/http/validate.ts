// Declarative checks for request bodies and query strings. A mismatch throws a
// ValidationError that names the field, which the router answers with 422.

export class ValidationError extends Error {
  constructor(
    readonly field: string,
    readonly problem: string,
  ) {
    super(`Поле «${field}»: ${problem}`);
  }
}

export interface Check<T> {
  (value: unknown, field: string): T;
  optional?: boolean;
}

export type Infer<C> = C extends Check<infer T> ? T : never;

function describe(value: unknown): string {
  if (value === null) return "null";
  if (Array.isArray(value)) return "массив";
  return typeof value;
}

export function str(): Check<string> {
  return (v, f) => {
    if (typeof v !== "string") throw new ValidationError(f, `ожидался текст, получено ${describe(v)}`);
    return v;
  };
}

export function num(): Check<number> {
  return (v, f) => {
    if (typeof v !== "number" || !Number.isFinite(v)) {
      throw new ValidationError(f, `ожидалось число, получено ${describe(v)}`);
    }
    return v;
  };
}

export function int(min?: number, max?: number): Check<number> {
  return (v, f) => {
    if (typeof v !== "number" || !Number.isInteger(v)) {
      throw new ValidationError(f, `ожидалось целое число, получено ${describe(v)}`);
    }
    if ((min !== undefined && v < min) || (max !== undefined && v > max)) {
      throw new ValidationError(f, `ожидалось число от ${min ?? "-∞"} до ${max ?? "∞"}`);
    }
    return v;
  };
}

export function bool(): Check<boolean> {
  return (v, f) => {
    if (typeof v !== "boolean") throw new ValidationError(f, `ожидалось true или false, получено ${describe(v)}`);
    return v;
  };
}

export function oneOf<const T extends readonly string[]>(codes: T): Check<T[number]> {
  return (v, f) => {
    if (typeof v !== "string" || !codes.includes(v)) {
      throw new ValidationError(f, `ожидался один из кодов ${codes.join(", ")}`);
    }
    return v as T[number];
  };
}

/** Exactly JSON null. */
export function nul(): Check<null> {
  return (v, f) => {
    if (v !== null) throw new ValidationError(f, `ожидалось null, получено ${describe(v)}`);
    return null;
  };
}

export function nullable<T>(check: Check<T>): Check<T | null> {
  return (v, f) => (v === null ? null : check(v, f));
}

/** Either of two shapes; the first one's problem is reported when both fail. */
export function either<A, B>(a: Check<A>, b: Check<B>): Check<A | B> {
  return (v, f) => {
    try {
      return a(v, f);
    } catch (first) {
      try {
        return b(v, f);
      } catch {
        throw first;
      }
    }
  };
}

/** A member of an object schema that may be left out. */
export function optional<T>(check: Check<T>): Check<T | undefined> {
  const wrapped: Check<T | undefined> = (v, f) => (v === undefined ? undefined : check(v, f));
  wrapped.optional = true;
  return wrapped;
}

/** An id carried as text: the empty text means "none". */
export function idText(): Check<number | null> {
  return (v, f) => {
    if (typeof v !== "string") throw new ValidationError(f, `ожидался текст (id или пустой), получено ${describe(v)}`);
    if (v === "") return null;
    if (!/^[0-9]+$/.test(v)) throw new ValidationError(f, "ожидался id числом в тексте или пустой текст");
    return Number(v);
  };
}

/** Rejects the text when the predicate fails; used for formats (e-mail, colour). */
export function refine<T>(check: Check<T>, ok: (value: T) => boolean, problem: string): Check<T> {
  return (v, f) => {
    const value = check(v, f);
    if (!ok(value)) throw new ValidationError(f, problem);
    return value;
  };
}

type Shape = Record<string, Check<unknown>>;
export type ObjectOf<S extends Shape> = { [K in keyof S]: Infer<S[K]> };

/** An object with exactly the members of the shape: unknown members and missing ones are refused. */
export function obj<S extends Shape>(shape: S): Check<ObjectOf<S>> {
  return (v, f) => {
    if (typeof v !== "object" || v === null || Array.isArray(v)) {
      throw new ValidationError(f || "тело запроса", `ожидался объект JSON, получено ${describe(v)}`);
    }
    const record = v as Record<string, unknown>;
    const prefix = f ? `${f}.` : "";
    for (const key of Object.keys(record)) {
      if (!(key in shape)) throw new ValidationError(prefix + key, "неизвестное поле");
    }
    const out: Record<string, unknown> = {};
    for (const [key, check] of Object.entries(shape)) {
      if (!(key in record)) {
        if (check.optional) continue;
        throw new ValidationError(prefix + key, "обязательное поле отсутствует");
      }
      out[key] = check(record[key], prefix + key);
    }
    return out as ObjectOf<S>;
  };
}

/** The empty JSON object `{}` that some actions send as their body. */
export const emptyObject = obj({});

// ---- Query strings ----------------------------------------------------------

export type QueryCheck<T> = (raw: string, name: string) => T;
type QueryShape = Record<string, QueryCheck<unknown>>;
export type QueryOf<S extends QueryShape> = {
  [K in keyof S]?: S[K] extends QueryCheck<infer T> ? T : never;
};

export const q = {
  text(): QueryCheck<string> {
    return (raw) => raw;
  },
  code<const T extends readonly string[]>(codes: T): QueryCheck<T[number]> {
    return (raw, name) => {
      if (!codes.includes(raw)) throw new ValidationError(name, `ожидался один из кодов ${codes.join(", ")}`);
      return raw as T[number];
    };
  },
  int(min: number, max: number): QueryCheck<number> {
    return (raw, name) => {
      if (!/^[0-9]+$/.test(raw)) throw new ValidationError(name, "ожидалось целое число");
      const n = Number(raw);
      if (n < min || n > max) throw new ValidationError(name, `ожидалось число от ${min} до ${max}`);
      return n;
    };
  },
};

/** Parses a query string against the shape; unknown or repeated parameters are refused. */
export function parseQuery<S extends QueryShape>(shape: S, params: URLSearchParams): QueryOf<S> {
  const out: Record<string, unknown> = {};
  const seen = new Set<string>();
  for (const [name, raw] of params) {
    const check = shape[name];
    if (!check) throw new ValidationError(name, "неизвестный параметр запроса");
    if (seen.has(name)) throw new ValidationError(name, "параметр повторяется");
    seen.add(name);
    out[name] = check(raw, name);
  }
  return out as QueryOf<S>;
}

export const paging = {
  page: q.int(1, 100000),
  pageSize: q.int(1, 100),
};
