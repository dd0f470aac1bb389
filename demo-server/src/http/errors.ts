// A refusal in the server's own words: the router turns it into a JSON answer
// {"detail": "..."} with the given status.
export class HttpError extends Error {
  constructor(
    readonly status: number,
    readonly detail: string,
  ) {
    super(detail);
  }
}

export const notFound = (what = "Запись не найдена"): HttpError => new HttpError(404, what);
export const forbidden = (why: string): HttpError => new HttpError(403, why);
export const conflict = (why: string): HttpError => new HttpError(409, why);
export const unprocessable = (why: string): HttpError => new HttpError(422, why);
