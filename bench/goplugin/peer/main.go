// The bare Go peer: each create, update and delete is one request, each read one GET.
package main

import "kestovar-bench/peerprovider"

func main() { peerprovider.Serve(false) }
